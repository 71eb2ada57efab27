// Writes the window icons' table, a C++ source, from the PNG icons the build
// makes of the SVGs:
//     icon_table OUT.cpp NAME=ICON.png...
// Each icon is an 8-bit RGBA PNG, as rsvg-convert writes them; anything else
// is refused, so that a changed converter shows at once rather than as a
// garbled icon.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The edge length, not a pixel count. The starting 0 means no header has been seen yet, as
// read_png refuses a width of 0.
struct Image {
    int size = 0;
    std::vector<uint32_t> argb;  // size * size pixels, row by row
};

// Bounds are checked by at(), so a read past the end throws std::out_of_range, which main reports
// like any refused icon.
uint32_t big_endian(const std::string& bytes, std::size_t at)
{
    uint32_t value = 0;
    // The cast keeps a byte of 0x80 or more from widening to a negative number and setting the
    // higher bits. Bytes 00 00 01 00 give 256.
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Picks the neighbour closest to left + up - up_left. With 50, 60 and 50 the guess is 60, so up is
// returned. Ties go to left, then up, the order PNG encoders rely on.
int paeth(int left, int up, int up_left)
{
    const int guess = left + up - up_left;
    const int to_left = std::abs(guess - left), to_up = std::abs(guess - up), to_up_left = std::abs(guess - up_left);
    if (to_left <= to_up && to_left <= to_up_left)
        return left;
    return to_up <= to_up_left ? up : up_left;
}

// The rows of the image with each row's filter undone.
std::vector<unsigned char> unfiltered(const std::vector<unsigned char>& data, int size)
{
    constexpr int kPixelBytes = 4;
    const std::size_t row_bytes = static_cast<std::size_t>(size) * kPixelBytes;
    std::vector<unsigned char> rows(row_bytes * static_cast<std::size_t>(size));
    // Each packed row is one filter byte and then its pixels. At size 2 a row has 8 pixel bytes,
    // so rows start at 0 and 9 in data but at 0 and 8 in rows. The caller must have checked that
    // data holds them all.
    for (std::size_t y = 0; y < static_cast<std::size_t>(size); ++y) {
        const unsigned char filter = data[y * (row_bytes + 1)];
        const unsigned char* in = &data[y * (row_bytes + 1) + 1];
        unsigned char* out = &rows[y * row_bytes];
        for (std::size_t x = 0; x < row_bytes; ++x) {
            // Neighbours come from out, already restored, because the filters predict from
            // finished bytes. Left is four bytes back, the same channel of the previous pixel;
            // neighbours outside the image count as 0.
            const int left = x >= kPixelBytes ? out[x - kPixelBytes] : 0;
            const int up = y > 0 ? out[x - row_bytes] : 0;
            const int up_left = x >= kPixelBytes && y > 0 ? out[x - row_bytes - kPixelBytes] : 0;
            int predicted = 0;
            switch (filter) {
            case 0: break;
            case 1: predicted = left; break;
            case 2: predicted = up; break;
            case 3: predicted = (left + up) / 2; break;
            case 4: predicted = paeth(left, up, up_left); break;
            default: throw std::runtime_error("a row with an unknown filter");
            }
            // The sum wraps modulo 256, as the filters require: 200 + 100 is stored as 44.
            out[x] = static_cast<unsigned char>(in[x] + predicted);
        }
    }
    return rows;
}

Image read_png(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in.good())
        throw std::runtime_error("cannot read it");
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0)
        throw std::runtime_error("not a PNG file");
    Image image;
    std::vector<unsigned char> compressed;
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = big_endian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        const std::size_t body = at + 8;
        // Length counts the body alone; the 4 more bytes are the chunk's CRC, which is stepped
        // over without being compared.
        if (body + length + 4 > bytes.size())
            throw std::runtime_error("a chunk runs past the end");
        if (type == "IHDR") {
            const uint32_t width = big_endian(bytes, body), height = big_endian(bytes, body + 4);
            const std::string form = bytes.substr(body + 8, 5);
            // The explicit length 5 keeps the zero bytes, at which a plain literal would end. The
            // width limit keeps the buffers sized below to about 4 MiB.
            if (width != height || width == 0 || width > 1024 || form != std::string("\x08\x06\x00\x00\x00", 5))
                throw std::runtime_error("not a square 8-bit RGBA image without interlacing");
            image.size = static_cast<int>(width);
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so the pieces are joined in
            // file order before unpacking.
            compressed.insert(compressed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body),
                bytes.begin() + static_cast<std::ptrdiff_t>(body + length));
        }
        at = body + length + 4;
    }
    if (image.size == 0)
        throw std::runtime_error("no image header");
    const std::size_t pixels = static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size);
    // Four bytes per pixel plus a filter byte per row: 16 + 2 = 18 at size 2.
    std::vector<unsigned char> data(pixels * 4 + static_cast<std::size_t>(image.size));
    // Goes in as the room available and comes back as the bytes written, so a stream that is too
    // short is caught too.
    uLongf length = data.size();
    if (uncompress(data.data(), &length, compressed.data(), compressed.size()) != Z_OK || length != data.size())
        throw std::runtime_error("its image data do not unpack to its size");
    const std::vector<unsigned char> rows = unfiltered(data, image.size);
    // RGBA bytes 11 22 33 44 become 0x44112233. Widening to uint32_t first keeps a high alpha from
    // overflowing a signed int when shifted.
    for (std::size_t i = 0; i < pixels; ++i)
        image.argb.push_back(uint32_t { rows[4 * i + 3] } << 24 | uint32_t { rows[4 * i] } << 16
            | uint32_t { rows[4 * i + 1] } << 8 | rows[4 * i + 2]);
    return image;
}

std::string table(const std::vector<std::pair<std::string, Image>>& icons)
{
    std::ostringstream out;
    out << "// Written by the build from the icons' SVGs.\n#include \"window_icon.h\"\n\nnamespace dosdeck {\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < icons.size(); ++i) {
        out << "const uint32_t kPixels" << i << "[] = {";
        for (std::size_t p = 0; p < icons[i].second.argb.size(); ++p) {
            char word[32];
            std::snprintf(word, sizeof word, "%s0x%08x,", p % 8 == 0 ? "\n    " : " ", icons[i].second.argb[p]);
            out << word;
        }
        out << "\n};\n\n";
    }
    out << "const WindowIcon kIcons[] = {\n";
    // The index ties each entry to its kPixels array above, so both loops must run in the same
    // order.
    for (std::size_t i = 0; i < icons.size(); ++i)
        out << "    { \"" << icons[i].first << "\", " << icons[i].second.size << ", kPixels" << i << " },\n";
    out << "};\n\n}  // namespace\n\nstd::span<const WindowIcon> window_icons() { return kIcons; }\n\n"
        << "}  // namespace dosdeck\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: icon_table OUT.cpp NAME=ICON.png...\n");
        return 2;
    }
    std::vector<std::pair<std::string, Image>> icons;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // The first '=' splits the argument, so a path may contain one but a name cannot.
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "icon_table: '%s' is not NAME=ICON.png\n", argv[i]);
            return 2;
        }
        const std::string path = argument.substr(equals + 1);
        try {
            icons.emplace_back(argument.substr(0, equals), read_png(path));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "icon_table: %s: %s\n", path.c_str(), error.what());
            return 1;
        }
    }
    // Opened only after every icon has been read, so a refused icon leaves an earlier output file
    // as it was.
    std::ofstream out(argv[1], std::ios::binary);
    out << table(icons);
    // Closing flushes the buffer, so the test below also sees late write errors, as well as a
    // failed open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "icon_table: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
