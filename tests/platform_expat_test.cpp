// expat parses a small XML text: elements, attributes and character data arrive.
#include <gtest/gtest.h>
#include <expat.h>
#include <string>

namespace {
// Element names are joined with ';', character data is concatenated, and name keeps the last name
// attribute.
struct Seen {
    std::string elements, text, name;
};
void XMLCALL OnStart(void *user, const XML_Char *el, const XML_Char **attr) {
    Seen *s = static_cast<Seen *>(user);
    s->elements += std::string(el) + ";";
    // attr is a null-ended list of alternating names and values, so the value of attr[i] is
    // attr[i+1].
    for (int i = 0; attr[i]; i += 2)
        if (std::string(attr[i]) == "name")
            s->name = attr[i + 1];
}
void XMLCALL OnEnd(void *, const XML_Char *) {}
// Text may arrive in several pieces and is not null-terminated, so it is appended with its length.
void XMLCALL OnText(void *user, const XML_Char *t, int len) { static_cast<Seen *>(user)->text.append(t, size_t(len)); }
}  // namespace

TEST(PlatformExpat, ParsesElementsAttributesAndText) {
    // The entities must arrive decoded: "&amp;" as '&' and "&lt;" as '<'.
    const std::string xml = "<?xml version=\"1.0\"?>\r\n<root><item name=\"a&amp;b\">x &lt; y</item></root>";
    Seen seen;
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &seen);
    XML_SetElementHandler(p, OnStart, OnEnd);
    XML_SetCharacterDataHandler(p, OnText);
    ASSERT_EQ(XML_Parse(p, xml.data(), int(xml.size()), 1), XML_STATUS_OK);
    XML_ParserFree(p);
    EXPECT_EQ(seen.elements, "root;item;");
    EXPECT_EQ(seen.name, "a&b");
    EXPECT_EQ(seen.text, "x < y");
}

TEST(PlatformExpat, ReportsMalformedText) {
    // The item is never closed, so the parser meets </root> while item is still open.
    const std::string xml = "<root><item></root>";
    XML_Parser p = XML_ParserCreate("UTF-8");
    EXPECT_EQ(XML_Parse(p, xml.data(), int(xml.size()), 1), XML_STATUS_ERROR);
    EXPECT_EQ(XML_GetErrorCode(p), XML_ERROR_TAG_MISMATCH);
    XML_ParserFree(p);
}
