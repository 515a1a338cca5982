/*
 * Checks how baked navigation tiles are kept on disk, first through the file functions alone and
 * then through NavMeshWorld. The file tests write a tile, spoil or swap the file, and expect
 * reading to give nothing back. The world test points NavMeshWorld at a folder and watches
 * bakeCount() to tell a fresh bake from a mesh taken from disk. Each test works in its own
 * TempFolder, which clears up before and after.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_bake_file.h"
#include "platform/nav/nav_mesh.h"

using namespace throng;
namespace fs = std::filesystem;

namespace {

// The process id and the test's name keep parallel runs apart. The constructor only removes
// leftovers and does not create the folder, so a test that needs it beforehand must make it.
struct TempFolder {
    fs::path path =
        fs::temp_directory_path() / ("throng_bake_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempFolder() { fs::remove_all(path); }
    ~TempFolder() {
        // The bake folder is set for the whole process, so it is reset before the files go;
        // otherwise later tests would still point at this path.
        NavMeshWorld::keepBakesIn({});
        fs::remove_all(path);
    }
};

// Only the obstacle's place along x varies, so two values of x give two different inputs on the
// same 24 by 24 ground.
NavBuildInput smallLevel(float x) {
    NavBuildInput in;
    in.groundMin = Vec3(-12.0f, 0.0f, -12.0f);
    in.groundMax = Vec3(12.0f, 0.0f, 12.0f);
    in.obstacles.push_back({Vec3(x, 1.0f, 0.0f), Vec3(2.0f, 1.0f, 2.0f)});
    return in;
}

std::vector<char> bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void writeBytes(const fs::path& p, const std::vector<char>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before the caller reads them back.
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A kept tile comes back only for exactly its input and only while every byte is as written.
TEST(NavBakeFile, AKeptTileComesBackOnlyWhole) {
    TempFolder folder;
    const NavBuildInput in = smallLevel(3.0f);
    std::vector<unsigned char> tile(300);
    // The values wrap at 256 (i = 37 gives 259, stored as 3). Neighbours always differ, so shifted
    // or reordered bytes would show.
    for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<unsigned char>(i * 7);
    std::string error;
    EXPECT_FALSE(readBakeFile(folder.path, in)) << "nothing kept yet";
    ASSERT_TRUE(writeBakeFile(folder.path, in, tile, error)) << error;
    ASSERT_EQ(readBakeFile(folder.path, in), tile);
    EXPECT_FALSE(readBakeFile(folder.path, smallLevel(3.5f))) << "another level";
    NavBuildInput finer = in;
    finer.cellSize = 0.25f;
    EXPECT_FALSE(readBakeFile(folder.path, finer)) << "other bake settings";
    // No temporary file is left beside the kept one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);

    const fs::path file = bakeFilePath(folder.path, in);
    const std::vector<char> sound = bytesOf(file);
    struct Damage {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<Damage> damages{{"empty", {}},
                                {"cut short", {sound.begin(), sound.end() - 40}},
                                {"one more byte", sound},
                                {"a tile byte flipped", sound},
                                {"the header flipped", sound},
                                {"the checksum flipped", sound}};
    // These indexes follow the order of the list above. Each of the last four entries starts as a
    // full copy and gets one change here; the flips alter a single bit and leave the size as it
    // was.
    damages[2].bytes.push_back(0);
    damages[3].bytes[sound.size() / 2] ^= 0x10;
    damages[4].bytes[0] ^= 0x01;
    damages[5].bytes.back() ^= 0x01;
    for (const Damage& d : damages) {
        writeBytes(file, d.bytes);
        EXPECT_FALSE(readBakeFile(folder.path, in)) << d.what;
    }
    // Another input kept under this one's name (a clash of the name's hash) is not this input.
    std::vector<unsigned char> other(tile.rbegin(), tile.rend());
    ASSERT_TRUE(writeBakeFile(folder.path, smallLevel(-4.0f), other, error));
    // The rename replaces the damaged file with one that is whole, so a refusal here comes from
    // the input it was written for and not from broken bytes.
    fs::rename(bakeFilePath(folder.path, smallLevel(-4.0f)), file);
    EXPECT_FALSE(readBakeFile(folder.path, in));
}

TEST(NavBakeFile, AFolderThatCannotBeMadeSaysWhy) {
    TempFolder folder;
    fs::create_directories(folder.path);
    // A regular file stands where a parent folder is needed, so "sub" cannot be created below it.
    writeBytes(folder.path / "plain", {'x'});
    std::string error;
    EXPECT_FALSE(writeBakeFile(folder.path / "plain" / "sub", smallLevel(1.0f), {1, 2, 3}, error));
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

// A damaged file is baked over; a level whose bake was kept is then taken from the folder
// without a bake, once the process has let its own copy go.
TEST(NavBakeFile, MeshesAreKeptBetweenRunsAndDamageIsBakedOver) {
    TempFolder folder;
    NavMeshWorld::keepBakesIn(folder.path);
    NavBuildInput in = smallLevel(2.0f);
    in.groundMin.x = -12.125f; // an input no other test bakes
    fs::create_directories(folder.path);
    writeBytes(bakeFilePath(folder.path, in), std::vector<char>(500, 'z'));

    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    // The count is shared by the whole process, so only differences from this value mean anything.
    const std::uint64_t before = NavMeshWorld::bakeCount();
    ASSERT_TRUE(world.build(in));
    EXPECT_EQ(NavMeshWorld::bakeCount(), before + 1);
    ASSERT_TRUE(readBakeFile(folder.path, in)) << "the damaged file was replaced by a sound one";
    Vec3 baked;
    ASSERT_TRUE(world.samplePosition(Vec3(8.0f, 0.0f, 8.0f), 1.0f, baked));

    // Other levels push this one out of the process's own few.
    for (int i = 0; i < 8; ++i) {
        // At i = 6 the obstacle is at x = 2, just as in the level under test; the changed ground
        // edge keeps the filler a different input.
        NavBuildInput filler = smallLevel(static_cast<float>(i) - 4.0f);
        filler.groundMax.z = 12.375f;
        ASSERT_TRUE(world.build(filler));
    }
    // Read again here because the fillers may have baked too; only the next build is being
    // measured.
    const std::uint64_t afterFillers = NavMeshWorld::bakeCount();
    ASSERT_TRUE(world.build(in));
    EXPECT_EQ(NavMeshWorld::bakeCount(), afterFillers) << "taken from the folder, not baked";
    Vec3 kept;
    ASSERT_TRUE(world.samplePosition(Vec3(8.0f, 0.0f, 8.0f), 1.0f, kept));
    // Exact equality is intended: the same query on the kept mesh must give the very point the
    // fresh bake gave.
    EXPECT_EQ(kept, baked);
    Vec3 wall;
    EXPECT_FALSE(world.samplePosition(Vec3(2.0f, 0.0f, 0.0f), 0.2f, wall)) << "the house is cut out";
}

} // namespace
