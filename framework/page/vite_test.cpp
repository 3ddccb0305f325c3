/*
 * Pins down the HTML tags built from a client build manifest by comparing whole strings, so a
 * changed order, a repeated tag or a lost line break fails a test. Manifests are literals parsed
 * with the default layout; a usable one is then queried by component name, and an unusable one
 * must make the parse fail. No build output or file on disk is involved.
 */
#include "framework/page/vite.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bilumo::framework::page {
namespace {

// An entry with a shared vendor chunk, and a page that imports the entry, a chunk with its own
// stylesheet and (through it) the vendor chunk again; the dynamic import must be ignored.
constexpr std::string_view kManifest = R"({
  "resources/js/app.tsx": {
    "file": "assets/app-1.js", "isEntry": true,
    "imports": ["_vendor-2.js"],
    "dynamicImports": ["resources/js/pages/Orders/Index.tsx", "resources/js/pages/Pos.tsx"],
    "css": ["assets/app-1.css"]
  },
  "_vendor-2.js": { "file": "assets/vendor-2.js", "css": ["assets/vendor-2.css"] },
  "_table-3.js": {
    "file": "assets/table-3.js", "imports": ["_vendor-2.js", "_table-3.js"],
    "css": ["assets/table-3.css"]
  },
  "resources/js/pages/Orders/Index.tsx": {
    "file": "assets/Index-4.js", "isDynamicEntry": true,
    "imports": ["resources/js/app.tsx", "_table-3.js", "_missing.js"],
    "css": ["assets/Index-4.css"]
  },
  "resources/js/pages/Pos.tsx": {
    "file": "assets/Pos-5.js", "isDynamicEntry": true, "imports": ["resources/js/app.tsx"]
  }
})";

TEST(ViteTagsTest, PagesGetStylesheetsThenEntryScriptThenPreloads) {
    const auto tags = ViteTags::parse(kManifest, ViteLayout{});
    // Stops the test on a failed parse, because the loop below reaches through the result with the
    // arrow operator.
    ASSERT_TRUE(tags) << tags.error().message();

    struct Case {
        std::string component;
        std::string expected;
    };
    // Expected for every component, since the entry's stylesheets come first whether or not the
    // page has a chunk.
    const std::string entry_part = "<link rel=\"stylesheet\" href=\"/build/assets/vendor-2.css\">\n"
                                   "<link rel=\"stylesheet\" href=\"/build/assets/app-1.css\">\n";
    const Case cases[] = {
        {"Orders/Index", entry_part +
                             "<link rel=\"stylesheet\" href=\"/build/assets/table-3.css\">\n"
                             "<link rel=\"stylesheet\" href=\"/build/assets/Index-4.css\">\n"
                             "<script type=\"module\" src=\"/build/assets/app-1.js\"></script>\n"
                             "<link rel=\"modulepreload\" href=\"/build/assets/vendor-2.js\">\n"
                             "<link rel=\"modulepreload\" href=\"/build/assets/Index-4.js\">\n"
                             "<link rel=\"modulepreload\" href=\"/build/assets/table-3.js\">\n"},
        {"Pos", entry_part + "<script type=\"module\" src=\"/build/assets/app-1.js\"></script>\n"
                             "<link rel=\"modulepreload\" href=\"/build/assets/vendor-2.js\">\n"
                             "<link rel=\"modulepreload\" href=\"/build/assets/Pos-5.js\">\n"},
        // No chunk: the entry alone, so the client can report the missing page itself.
        {"Nope", entry_part + "<script type=\"module\" src=\"/build/assets/app-1.js\"></script>\n"
                              "<link rel=\"modulepreload\" href=\"/build/assets/vendor-2.js\">\n"},
        {"Orders", entry_part +
                       "<script type=\"module\" src=\"/build/assets/app-1.js\"></script>\n"
                       "<link rel=\"modulepreload\" href=\"/build/assets/vendor-2.js\">\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tags->for_component(c.component), c.expected) << c.component;
    }
}

// The first three inputs are not a JSON object. The others are objects without a usable entry: one
// has just a page chunk, one has an entry without a file, and one has a string where the entry's
// object belongs.
TEST(ViteTagsTest, RefusesManifestsItCannotUse) {
    const std::string_view cases[] = {
        "",
        "not json",
        "[]",
        R"({"resources/js/pages/Pos.tsx": {"file": "assets/Pos.js"}})",
        R"({"resources/js/app.tsx": {"css": ["a.css"]}})",
        R"({"resources/js/app.tsx": "assets/app.js"})",
    };
    for (const auto manifest : cases) {
        EXPECT_FALSE(ViteTags::parse(manifest, ViteLayout{})) << manifest;
    }
}

// The JSON escape decodes to the file name a"><x.js, which would end the src attribute if written
// raw. X has no chunk, so the entry's tags come back, here a lone script because the entry has no
// imports or css.
TEST(ViteTagsTest, FileNamesAreAttributeEscaped) {
    const auto tags =
        ViteTags::parse(R"({"resources/js/app.tsx": {"file": "a\"><x.js"}})", ViteLayout{});
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->for_component("X"),
              "<script type=\"module\" src=\"/build/a&quot;&gt;&lt;x.js\"></script>\n");
}

} // namespace
} // namespace bilumo::framework::page
