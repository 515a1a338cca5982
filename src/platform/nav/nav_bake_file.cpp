/*
 * Turns a bake input into a flat byte key, whose hash names the file and whose full bytes are
 * stored inside it. Writing assembles the whole file in memory, puts it under a temporary name and
 * renames it. Reading loads everything, checks the checksum first and then walks the fields in the
 * order they were written. Both sides share inputBytes() and the format number, so a change to
 * either the key or the layout must be made in step.
 */
#include "platform/nav/nav_bake_file.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace throng {

namespace fs = std::filesystem;

namespace {

// Raise whenever the bake's own settings or the file's layout change: older files then no
// longer match and are baked again.
constexpr std::uint32_t kBakeFormat = 1;
constexpr char kMagic[8] = {'T', 'H', 'N', 'A', 'V', 'B', 'K', '\n'};
constexpr std::uint64_t kMaxTileBytes = 256u << 20; // far beyond the largest tile a level bakes

std::uint64_t fnv1a(const unsigned char* data, std::size_t size, std::uint64_t h = 1469598103934665603ull) {
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// Bytes go out in the machine's own order and are read back the same way, so a file suits only
// machines with the same byte order.
void putBytes(std::vector<unsigned char>& out, const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
}
template <class T>
void put(std::vector<unsigned char>& out, const T& v) {
    putBytes(out, &v, sizeof v);
}

// Everything the bake reads, bit for bit (so -0 and 0, or two NaNs, never pass for one another).
std::vector<unsigned char> inputBytes(const NavBuildInput& in) {
    std::vector<unsigned char> out;
    auto vec = [&](const Vec3& v) { put(out, v.x), put(out, v.y), put(out, v.z); };
    vec(in.groundMin);
    vec(in.groundMax);
    put(out, in.agentRadius), put(out, in.agentHeight), put(out, in.cellSize), put(out, in.cellHeight);
    put(out, static_cast<std::uint64_t>(in.obstacles.size()));
    // Order counts: the same boxes listed differently give another key. Each box adds six floats,
    // 24 bytes.
    for (const NavBox& b : in.obstacles) vec(b.center), vec(b.halfExtents);
    return out;
}

struct Reader {
    const std::vector<unsigned char>& data;
    std::size_t at = 0;
    bool take(void* p, std::size_t n) {
        // Tested by subtraction so that a sum cannot overflow; a failed take moves nothing and
        // copies nothing.
        if (data.size() - at < n) return false;
        std::memcpy(p, data.data() + at, n);
        at += n;
        return true;
    }
};

} // namespace

fs::path bakeFilePath(const fs::path& folder, const NavBuildInput& input) {
    const std::vector<unsigned char> key = inputBytes(input);
    char name[40];
    // At most 4 + 10 + 1 + 16 + 5 characters and the terminator, 37 in all, so 40 is enough. The
    // hash only picks the name; readBakeFile() compares the full input, so a collision reads as
    // absent.
    std::snprintf(name, sizeof name, "nav-%u-%016llx.bake", kBakeFormat,
                  static_cast<unsigned long long>(fnv1a(key.data(), key.size())));
    return folder / name;
}

// Layout: magic, format, input length, input bytes, tile length, tile bytes, then a checksum
// of everything before it.
std::optional<std::vector<unsigned char>> readBakeFile(const fs::path& folder, const NavBuildInput& input) {
    std::ifstream file(bakeFilePath(folder, input), std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<unsigned char> data;
    std::error_code ec;
    const auto size = fs::file_size(bakeFilePath(folder, input), ec);
    // Checked before the buffer is sized: 256 MiB for the tile and 1 MiB more for the input and
    // the other fields.
    if (ec || size > kMaxTileBytes + (1u << 20)) return std::nullopt;
    data.resize(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
        return std::nullopt;
    // Without this, body would wrap round for a file shorter than its checksum.
    if (data.size() < sizeof(std::uint64_t)) return std::nullopt;
    const std::size_t body = data.size() - sizeof(std::uint64_t);
    std::uint64_t sum = 0;
    std::memcpy(&sum, data.data() + body, sizeof sum);
    if (fnv1a(data.data(), body) != sum) return std::nullopt;

    Reader r{data};
    char magic[sizeof kMagic];
    std::uint32_t format = 0;
    std::uint64_t inputSize = 0, tileSize = 0;
    if (!r.take(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) return std::nullopt;
    if (!r.take(&format, sizeof format) || format != kBakeFormat) return std::nullopt;
    const std::vector<unsigned char> key = inputBytes(input);
    if (!r.take(&inputSize, sizeof inputSize) || inputSize != key.size() || body - r.at < inputSize ||
        std::memcmp(data.data() + r.at, key.data(), key.size()) != 0)
        return std::nullopt;
    r.at += key.size();
    // The tile must fill the body to its last byte. With a key of K bytes it starts at 8 + 4 + 8 +
    // K + 8 = 28 + K.
    if (!r.take(&tileSize, sizeof tileSize) || tileSize == 0 || tileSize != body - r.at) return std::nullopt;
    return std::vector<unsigned char>(data.begin() + static_cast<std::ptrdiff_t>(r.at),
                                      data.begin() + static_cast<std::ptrdiff_t>(body));
}

bool writeBakeFile(const fs::path& folder, const NavBuildInput& input, const std::vector<unsigned char>& tile,
                   std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The error code decides, as create_directories() also returns false for a folder that already
    // exists.
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    std::vector<unsigned char> data;
    putBytes(data, kMagic, sizeof kMagic);
    put(data, kBakeFormat);
    const std::vector<unsigned char> key = inputBytes(input);
    put(data, static_cast<std::uint64_t>(key.size()));
    putBytes(data, key.data(), key.size());
    put(data, static_cast<std::uint64_t>(tile.size()));
    putBytes(data, tile.data(), tile.size());
    // The hash is worked out before put() appends it, so it covers everything but itself.
    put(data, fnv1a(data.data(), data.size()));

    // A name of its own per process and write, so two runs baking at once never share one.
    static std::atomic<unsigned> written{0};
    const fs::path target = bakeFilePath(folder, input);
    // Kept beside the target, since a rename cannot cross file systems. Process 412's first write
    // ends in ".tmp-412-0".
    const fs::path temp =
        target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(written++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Flushed before the test, so that a failure to write out buffered bytes shows too; a
        // failed open is caught there as well.
        out.flush();
        if (!out) {
            error = temp.string() + ": could not be written";
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    // Replaces a file already kept under this name, after the block above has closed the stream.
    fs::rename(temp, target, ec);
    if (ec) {
        error = target.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace throng
