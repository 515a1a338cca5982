// The level schema an editor checks against, and the game's own reader: they take the same
// files. Shipped levels pass both; every ranged field's bounds are taken by both and the values
// just beyond them refused by both. (The mistakes table's cases are in level_errors_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/level_data.h"
#include "level/levels_folder.h"
#include "support/level_json.h"
#include "support/level_schema.h"
#include "support/temp_dir.h"

using namespace throng;
using nlohmann::json;

namespace {

json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

bool gameAccepts(const std::string& text) {
    try {
        parseLevel(text, "case.json");
        return true;
    } catch (const LevelError&) {
        return false;
    }
}

TEST(LevelSchema, EveryShippedLevelNamesItAndPassesBothCheckers) {
    const auto levels = shippedLevelFiles();
    ASSERT_FALSE(levels.empty());
    const auto verdicts = test_support::schemaVerdicts(levels);
    if (!verdicts) GTEST_SKIP() << "python3's jsonschema module is not installed";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(levels[i].string());
        EXPECT_EQ(readJson(levels[i]).value("$schema", ""), std::string("./") + kLevelSchemaFile);
        EXPECT_NO_THROW(loadLevelFile(levels[i]));
        EXPECT_EQ((*verdicts)[i], "valid");
    }
}

// A level with one of everything, on a map as large as coordinates go, so that no bound of a
// field is hidden behind the map's.
json everyPart() {
    const int c = static_cast<int>(level_limits::kCoordinate);
    return {{"name", "Bounds"},
            {"map", {{"min", {-c, 0, -c}}, {"max", {c, 0, c}}}},
            {"startSpots", {{-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}}},
            {"player", {{"position", {0, 0, 0}}}},
            {"member", json::object()},
            {"houses",
             {{"startingRates", json::object()},
              {"checkpoints", {{{"position", {10, 0, 10}}}}},
              {"spawnPoints", {{{"position", {-10, 0, 10}}, {"tagof", "RedTeam"}}}}}},
            {"opponents", fiveRivals({20, 0, 0})},
            {"obstacles", {{{"center", {0, 0, 0}}, {"size", {1, 1, 1}}}}},
            {"layerCollisions", {{{"a", 1}, {"b", 2}, {"collide", false}}}}};
}

struct RangedField {
    json::json_pointer at; // in everyPart()
    std::string shown;     // as an error names it
    bool whole = false;
    double min = 0, max = 0;
    int components = 0; // 0 for a single value, else a list of that many, all set alike
};

// The schema node with its $ref's target merged in (the node's own keys win).
json resolved(const json& schema, const json& node) {
    json out = node;
    if (const auto ref = node.find("$ref"); ref != node.end()) {
        const std::string target = ref->get<std::string>();
        const json& def = schema.at(json::json_pointer(target.substr(1)));
        const json merged = resolved(schema, def);
        for (const auto& [k, v] : merged.items())
            if (!out.contains(k)) out[k] = v;
    }
    return out;
}

// Every field with a minimum and a maximum, found by walking the schema. Positions are left
// out: inside the map is their real bound, which the game checks and the schema cannot.
void collect(const json& schema, const json& node, const json::json_pointer& at, const std::string& shown,
             std::vector<RangedField>& out) {
    const json n = resolved(schema, node);
    const std::string type = n.value("type", "");
    if (node.value("$ref", "") == "#/$defs/point") return;
    if (type == "object") {
        const json properties = n.value("properties", json::object());
        for (const auto& [name, child] : properties.items())
            if (name != "$schema")
                collect(schema, child, at / name, shown.empty() ? name : shown + "." + name, out);
    } else if (type == "array" && n.contains("items")) {
        const json items = resolved(schema, n["items"]);
        if (items.value("type", "") == "object") {
            collect(schema, n["items"], at / 0, shown + "[0]", out);
        } else if (items.contains("minimum") && n.value("minItems", 0) == n.value("maxItems", -1)) {
            out.push_back({at, shown, items["type"] == "integer", items["minimum"].get<double>(),
                           items["maximum"].get<double>(), n["minItems"].get<int>()});
        }
    } else if ((type == "integer" || type == "number") && n.contains("minimum") && n.contains("maximum")) {
        out.push_back(
            {at, shown, type == "integer", n["minimum"].get<double>(), n["maximum"].get<double>(), 0});
    }
}

TEST(LevelSchema, EveryRangedFieldHasTheReadersBounds) {
    const json schema = readJson(test_support::levelSchema());
    std::vector<RangedField> fields;
    collect(schema, schema, json::json_pointer(), "", fields);
    // The walk reaches into nested objects, lists of objects and referenced definitions.
    for (const char* deep :
         {"matchSeconds", "houses.startingRates.twoStorey", "houses.checkpoints[0].footprint",
          "opponents[0].color", "opponents[0].layer", "layerCollisions[0].b"})
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [&](const RangedField& f) {
            return f.shown == deep;
        })) << deep;

    struct Case {
        std::string what;
        bool legal;
        std::filesystem::path file;
    };
    std::vector<Case> cases;
    test_support::TempDir dir;
    ASSERT_TRUE(gameAccepts(everyPart().dump()));
    for (const RangedField& f : fields) {
        auto add = [&](double v, bool legal) {
            json level = everyPart();
            json value = f.whole ? json(static_cast<long long>(v)) : json(v);
            if (f.whole && v != static_cast<double>(static_cast<long long>(v))) value = v; // a fraction
            level[f.at] =
                f.components ? json(std::vector<json>(static_cast<std::size_t>(f.components), value)) : value;
            const auto file = dir / ("case" + std::to_string(cases.size()) + ".json");
            std::ofstream(file) << level.dump();
            cases.push_back({f.shown + " = " + value.dump(), legal, file});
        };
        // The nearest value past a bound that a level author would write.
        auto beyond = [&](double bound) { return f.whole ? 1.0 : std::max(1e-3, std::abs(bound) * 1e-6); };
        add(f.min, true);
        add(f.max, true);
        add(f.min - beyond(f.min), false);
        add(f.max + beyond(f.max), false);
        if (f.whole) add(f.min + 0.5, false);
    }
    std::vector<std::filesystem::path> files;
    for (const Case& c : cases) files.push_back(c.file);
    const auto verdicts = test_support::schemaVerdicts(files);
    if (!verdicts) GTEST_SKIP() << "python3's jsonschema module is not installed";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        std::ifstream in(cases[i].file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(gameAccepts(text), cases[i].legal);
        // A field of the schema is one the reader knows.
        if (cases[i].legal && gameAccepts(text)) {
            EXPECT_EQ(parseLevel(text, "case.json").warnings, std::vector<std::string>{});
        }
        EXPECT_EQ(test_support::schemaAccepts((*verdicts)[i]), cases[i].legal) << (*verdicts)[i];
    }
}

// Level files the fuzzers start from: what the game takes, the schema takes.
TEST(LevelSchema, TakesEveryCorpusLevelTheGameTakes) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(THRONG_FUZZ_DIR "/corpus/level"))
        files.push_back(entry.path());
    const auto verdicts = test_support::schemaVerdicts(files);
    if (!verdicts) GTEST_SKIP() << "python3's jsonschema module is not installed";
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].string());
        bool game = true;
        try {
            loadLevelFile(files[i]);
        } catch (const LevelError&) {
            game = false;
        }
        if (game) {
            EXPECT_EQ((*verdicts)[i], "valid");
        }
    }
}

} // namespace
