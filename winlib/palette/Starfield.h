// Starfield.h — an animated field of stars flying past.
#pragma once

#include "winlib/palette/Animation.h"

#include <QSize>

#include <cstdint>
#include <random>
#include <vector>

namespace kelvory::winlib {

// Stars move from right to left, each at its own speed; a star that leaves on the left comes
// back on the right at a new height and speed. The stars are drawn on Color.
class TJvStarfield : public TAnimatedGraphicControl {
    WINLIB_OBJECT
public:
    // A form file can ask for any count; more stars than this are not made.
    static constexpr int32_t MaxStars = 2000;
    static constexpr int32_t MaxSpeedLimit = 100;

    struct TStar {
        int32_t X = 0;
        int32_t Y = 0;
        int32_t Speed = 1;
    };

    explicit TJvStarfield(TComponent* owner);

    int32_t GetStars() const { return m_starCount; }
    void SetStars(int32_t value);
    int32_t GetMaxSpeed() const { return m_maxSpeed; }
    void SetMaxSpeed(int32_t value);
    // Restarts the random sequence (tests pass a fixed seed) and places the stars anew.
    void Seed(uint32_t seed);
    const std::vector<TStar>& StarList() const { return m_stars; }
    void Step() override;
    void PaintControl(QPainter& painter) override;

protected:
    void BoundsChanged() override;

private:
    TStar NewStar(int32_t x);
    void PlaceStars();

    int32_t m_starCount = 100;
    int32_t m_maxSpeed = 10;
    std::minstd_rand m_random;
    std::vector<TStar> m_stars;
    QSize m_fieldSize{1, 1}; // the bounds the stars were placed in
};

} // namespace kelvory::winlib
