// Text and XML on top of the reader.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "pex/pex.hpp"
#include "temp_game.hpp"

namespace vorl::pex {
namespace {

using test::bytes_of;

// Puts one file into an otherwise empty index by way of the overlay, so these tests need no
// archive and no folder on disk. The text is copied into its own buffer, so the view need not
// outlive the call.
Index with_file(const std::string& path, std::string_view contents) {
    return with_overlay(
        Index{},
        {{path, {OverlayKind::Contents, std::make_shared<const Bytes>(bytes_of(contents))}}});
}

// Only the first mark goes. Two marks followed by x are 7 bytes, and 4 remain: the second mark and
// the x.
TEST(PexText, RemovesOneLeadingByteOrderMark) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\xEF\xBB\xBFhello", "hello"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {"h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80",
         "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        auto text = read_to_string(with_file("a.txt", in), "a.txt");
        ASSERT_TRUE(text.ok()) << text.error().text;
        EXPECT_EQ(*text, out);
    }
}

// The reported offset is where the bad sequence starts, not the byte that proves it bad: in
// "x\xE0\x80\xAF" that is 1, and for the sequence cut short after "ok" it is 2.
TEST(PexText, RefusesBadUtf8NamingThePathAsPassed) {
    const std::pair<std::string_view, std::size_t> cases[] = {
        {"ab\x80", 2},            // lone continuation byte
        {"\xC0\x80", 0},          // overlong NUL
        {"x\xE0\x80\xAF", 1},     // overlong slash
        {"\xED\xA0\x80", 0},      // surrogate
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"ok\xE2\x82", 2},        // cut short at the end
        {"\xEF\xBB\xBF\xFF", 3},  // offsets count the mark
    };
    for (const auto& [in, at] : cases) {
        // The file is stored as system/a.xml and asked for as System\A.xml, so the test can tell
        // which spelling the message uses.
        auto text = read_to_string(with_file("system/a.xml", in), "System\\A.xml");
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().kind, engine::ErrorKind::InvalidData);
        EXPECT_EQ(text.error().text, "System\\A.xml: invalid UTF-8 at byte " + std::to_string(at));
    }
}

// The contrast to the test above: a miss comes from read and keeps its normalised path, b.txt,
// although B.txt was passed.
TEST(PexText, ReadErrorsPassUnchanged) {
    auto text = read_to_string(with_file("a.txt", "x"), "B.txt");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().kind, engine::ErrorKind::NotFound);
    EXPECT_EQ(text.error().text, "b.txt");
}

TEST(PexXml, ParsesElementsAttributesTextAndEntities) {
    auto doc = parse_xml(
        "<?xml version=\"1.0\"?><root a=\"1 &amp; 2\"><x>t&lt;&#65;</x><y/></root>", "t.xml");
    ASSERT_TRUE(doc.ok()) << doc.error().text;
    // root() gives the document's top element, not the node of the document itself, whose name
    // would be empty.
    const pugi::xml_node root = doc->root();
    EXPECT_STREQ(root.name(), "root");
    EXPECT_STREQ(root.attribute("a").value(), "1 & 2");
    EXPECT_STREQ(root.child("x").text().get(), "t<A");
    EXPECT_STREQ(root.first_child().next_sibling().name(), "y");
}

TEST(PexXml, Errors) {
    // The first two messages are given in full. The last two depend on the parser's own wording,
    // so only the path is fixed here, and the size check below makes sure that some reason follows
    // it.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "system/grank.xml: XML documents must contain a root element"},
        {"<?xml version=\"1.0\"?><!-- nothing -->",
         "system/grank.xml: XML documents must contain a root element"},
        {"<a><b></a>", "system/grank.xml: "},
        {"<a x=1/>", "system/grank.xml: "},
    };
    for (const auto& [in, prefix] : cases) {
        auto doc = parse_xml(in, "system/grank.xml");
        ASSERT_FALSE(doc.ok()) << in;
        EXPECT_EQ(doc.error().kind, engine::ErrorKind::InvalidData);
        EXPECT_EQ(doc.error().text.rfind(prefix, 0), 0u) << doc.error().text;
        EXPECT_GT(doc.error().text.size(), std::string_view("system/grank.xml: ").size());
    }
}

// Elements nested `depth` deep, the innermost holding a text.
std::string nested(std::size_t depth) {
    std::string out;
    for (std::size_t i = 0; i < depth; ++i) out += "<e>";
    out += "t";
    for (std::size_t i = 0; i < depth; ++i) out += "</e>";
    return out;
}

TEST(PexXml, NestingDeeperThanTheLimitIsRefusedNamingTheFile) {
    // The text below the deepest element is no element: the limit counts elements only.
    EXPECT_TRUE(parse_xml(nested(kMaxXmlDepth), "sfx/effect_list.xml").ok());
    // The outer element adds one level, 1 + 255 = 256, which is just allowed. The sibling after
    // the deep branch brings the number of elements to 257, so a check that counted elements
    // instead of depth would refuse this.
    EXPECT_TRUE(parse_xml("<a>" + nested(kMaxXmlDepth - 1) + "<b/></a>", "x.xml").ok());
    // Both are 257 levels deep. In the second the deep branch comes after a sibling, so looking
    // only at first children would miss it.
    for (const std::string& deep :
         {nested(kMaxXmlDepth + 1), "<a><b/>" + nested(kMaxXmlDepth) + "</a>"}) {
        auto doc = parse_xml(deep, "sfx/effect_list.xml");
        ASSERT_FALSE(doc.ok());
        EXPECT_EQ(doc.error().kind, engine::ErrorKind::InvalidData);
        EXPECT_EQ(doc.error().text, "sfx/effect_list.xml: elements nested more than 256 deep");
    }
}

TEST(PexXml, LoadsNoDtdEntities) {
    // Neither an external entity nor a nested internal one is expanded.
    auto doc = parse_xml(
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file:///etc/passwd\"><!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&ext;&b;</r>",
        "evil.xml");
    // A document type declaration is no error. The references simply stay in the text as written;
    // expanded, &b; alone would be ten times ten letters.
    ASSERT_TRUE(doc.ok()) << doc.error().text;
    EXPECT_STREQ(doc->root().text().get(), "&ext;&b;");
}

}  // namespace
}  // namespace vorl::pex
