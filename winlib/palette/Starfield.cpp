// Starfield.cpp — the animated starfield.
#include "winlib/palette/Starfield.h"

#include "winlib/ClassDefinition.h"
#include "winlib/StdPublish_p.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

WINLIB_DEFINE_CLASS(TJvStarfield, TAnimatedGraphicControl, [](TClassMembers& m) {
    m.Add(Prop("Active", &TAnimatedGraphicControl::GetActive, &TAnimatedGraphicControl::SetActive).Default(1));
    PublishAlign(m);
    PublishColor(m);
    m.Add(Prop("Interval", &TAnimatedGraphicControl::GetInterval, &TAnimatedGraphicControl::SetInterval).Default(50));
    m.Add(Prop("MaxSpeed", &TJvStarfield::GetMaxSpeed, &TJvStarfield::SetMaxSpeed).Default(10));
    PublishParentShowHint(m);
    PublishShowHint(m);
    m.Add(Prop("Stars", &TJvStarfield::GetStars, &TJvStarfield::SetStars).Default(100));
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishMouse(m);
})

TJvStarfield::TJvStarfield(TComponent* owner)
    : TAnimatedGraphicControl(owner, true, 50), m_random(QRandomGenerator::global()->generate()) {
    SetColor(clBlack);
    SetBounds(0, 0, 100, 100);
    PlaceStars();
    UpdateTimer();
}

void TJvStarfield::SetStars(int32_t value) {
    // Clamped to 0..MaxStars, and every star is then placed anew at random.
    m_starCount = std::clamp(value, 0, MaxStars);
    PlaceStars();
}

void TJvStarfield::SetMaxSpeed(int32_t value) {
    m_maxSpeed = std::clamp(value, 1, MaxSpeedLimit);
    // Existing stars are slowed to the new limit. Each speed then stays in 1..MaxSpeed, which
    // keeps PaintControl's brightness at most 255 and its divisor at least 1.
    for (TStar& star : m_stars) star.Speed = std::min(star.Speed, m_maxSpeed);
}

void TJvStarfield::Seed(uint32_t seed) {
    m_random.seed(seed);
    PlaceStars();
}

TJvStarfield::TStar TJvStarfield::NewStar(int32_t x) {
    TStar star;
    star.X = x;
    // The max with 0 keeps the distribution's range valid when the height is 0.
    star.Y = std::uniform_int_distribution<int32_t>(0, std::max(GetHeight() - 1, 0))(m_random);
    star.Speed = std::uniform_int_distribution<int32_t>(1, m_maxSpeed)(m_random);
    return star;
}

void TJvStarfield::PlaceStars() {
    // Records the size the stars were placed in, which BoundsChanged scales from; the minimum of 1
    // keeps its divisions away from zero.
    m_fieldSize = QSize(std::max(GetWidth(), 1), std::max(GetHeight(), 1));
    m_stars.clear();
    m_stars.reserve(static_cast<size_t>(m_starCount));
    std::uniform_int_distribution<int32_t> across(0, std::max(GetWidth() - 1, 0));
    for (int32_t i = 0; i < m_starCount; ++i) m_stars.push_back(NewStar(across(m_random)));
    Invalidate();
}

void TJvStarfield::BoundsChanged() {
    TAnimatedGraphicControl::BoundsChanged();
    // The stars keep their places relative to the new bounds.
    const int64_t width = std::max(GetWidth(), 1), height = std::max(GetHeight(), 1);
    for (TStar& star : m_stars) {
        // The product is taken in 64 bits to avoid overflow. For example, growing from width 100
        // to 200 moves X 50 to 100. The min with width - 1 keeps a star on the field.
        star.X = static_cast<int32_t>(std::min<int64_t>(int64_t{star.X} * width / m_fieldSize.width(), width - 1));
        star.Y = static_cast<int32_t>(std::min<int64_t>(int64_t{star.Y} * height / m_fieldSize.height(), height - 1));
    }
    m_fieldSize = QSize(static_cast<int>(width), static_cast<int>(height));
}

void TJvStarfield::Step() {
    const int32_t width = std::max(GetWidth(), 1);
    for (TStar& star : m_stars) {
        star.X -= star.Speed;
        // For example, a star at X 3 with speed 5 reaches -2, so it is replaced at the right edge
        // with a fresh height and speed.
        if (star.X < 0) star = NewStar(width - 1);
    }
    Invalidate();
}

void TJvStarfield::PaintControl(QPainter& painter) {
    painter.fillRect(0, 0, GetWidth(), GetHeight(), QtColor(GetColor()));
    // Faster stars are nearer, so brighter.
    for (const TStar& star : m_stars) {
        // Maps speed 1..max onto grey 96..255: with a maximum of 10, speed 10 gives 255 and speed
        // 1 gives 111.
        const int level = 96 + (159 * star.Speed) / m_maxSpeed;
        painter.setPen(QColor(level, level, level));
        painter.drawPoint(star.X, star.Y);
    }
}

} // namespace kelvory::winlib
