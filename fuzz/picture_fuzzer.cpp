// picture_fuzzer.cpp — libFuzzer target over the image decoders and the text readers of the
// window library: BMP, ICO, JPEG, a picture's form-file data, TParser and the string-list text
// forms; and over canvas drawing with arbitrary coordinates, pens and brushes. The first byte picks the reader, the rest is its input. A reader may reject its input
// with the library's exception; any crash, hang, leak or sanitizer report is a finding.
#include "winlib/Canvas.h"
#include "winlib/Exception.h"
#include "winlib/Parser.h"
#include "winlib/Picture.h"
#include "winlib/Streams.h"
#include "winlib/Strings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace kelvory::winlib;

namespace {

// Draws up to eight operations read from [input] on a small canvas.
void Draw(std::string_view input) {
    auto image = std::make_shared<QImage>(24, 20, QImage::Format_RGB32);
    image->fill(Qt::white);
    TCanvas canvas;
    canvas.SetTarget(image);
    size_t at = 0;
    const auto next = [&]() -> int32_t {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i, ++at) {
            if (at < input.size()) v |= static_cast<uint32_t>(static_cast<uint8_t>(input[at])) << (8 * i);
        }
        return static_cast<int32_t>(v);
    };
    for (int op = 0; op < 8 && at < input.size(); ++op) {
        const auto code = static_cast<uint8_t>(input[at++]);
        switch (code % 14) {
        case 0: canvas.Rectangle(next(), next(), next(), next()); break;
        case 1: canvas.Ellipse(next(), next(), next(), next()); break;
        case 2: canvas.RoundRect(next(), next(), next(), next(), next(), next()); break;
        case 3: canvas.Arc(next(), next(), next(), next(), next(), next(), next(), next()); break;
        case 4: canvas.Chord(next(), next(), next(), next(), next(), next(), next(), next()); break;
        case 5: canvas.Pie(next(), next(), next(), next(), next(), next(), next(), next()); break;
        case 6: canvas.MoveTo(next(), next()); break;
        case 7: canvas.LineTo(next(), next()); break;
        case 8: canvas.FloodFill(next(), next(), next(), static_cast<TFillStyle>(next() & 1)); break;
        case 9: {
            std::vector<TPoint> points(static_cast<size_t>(next() & 7));
            for (TPoint& p : points) p = TPoint{next(), next()};
            if (code & 0x80)
                canvas.Polygon(points);
            else
                canvas.Polyline(points);
            break;
        }
        case 10: canvas.SetPixel(next(), next(), next()); break;
        case 11:
            canvas.GetPen()->SetWidth(next());
            canvas.GetPen()->SetStyle(static_cast<TPenStyle>(next() & 0xFF));
            break;
        case 12:
            canvas.GetPen()->SetMode(static_cast<TPenMode>(next() & 0xFF));
            canvas.GetPen()->SetColor(next());
            break;
        default:
            canvas.GetBrush()->SetColor(next());
            canvas.GetBrush()->SetStyle(static_cast<TBrushStyle>(next() & 0xFF));
            break;
        }
    }
    (void)canvas.GetPixel(next(), next());
}

void Run(uint8_t selector, std::string_view input) {
    switch (selector % 7) {
    case 0: {
        const QImage image = DecodeBmp(input);
        (void)DecodeBmp(EncodeBmp(image));
        break;
    }
    case 1: (void)DecodeIco(input); break;
    case 2: {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(std::string(input));
        (void)jpeg.ToImage();
        break;
    }
    case 3: {
        TMemoryStream stream;
        stream.WriteBuffer(input.data(), static_cast<int64_t>(input.size()));
        stream.SetPosition(0);
        TPicture picture;
        picture.ReadData(stream);
        TMemoryStream out;
        picture.WriteData(out);
        out.SetPosition(0);
        TPicture again;
        again.ReadData(out);
        break;
    }
    case 4: {
        TParser parser{std::string(input)};
        for (int i = 0; i < 100000 && parser.GetToken() != toEOF; ++i) {
            if (parser.GetToken() == '{') {
                TMemoryStream sink;
                parser.HexToBinary(sink);
                continue;
            }
            (void)parser.TokenString();
            if (parser.GetToken() == toInteger) (void)parser.TokenInt();
            if (parser.GetToken() == toFloat) (void)parser.TokenFloat();
            if (parser.GetToken() == toSymbol) (void)parser.TokenComponentIdent();
            parser.NextToken();
        }
        break;
    }
    case 6: Draw(input); break;
    default: {
        TStringList list;
        list.SetTextStr(input);
        TStringList copy;
        copy.SetCommaText(list.GetCommaText());
        if (!copy.Equals(list)) __builtin_trap(); // the comma form must read back to the same lines
        list.SetCommaText(input);
        (void)list.GetValue("a");
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    try {
        Run(data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    } catch (const Exception&) {}
    return 0;
}
