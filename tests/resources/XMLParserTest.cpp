/*
 * Each document goes through RunXml as raw bytes in a real file, so the detection of the encoding
 * is tested along with the grammar. The result is one string of items, compared as a whole,
 * together with the error text and the line where reading stopped. In that string S, E, T and P
 * mark start, end, text and instruction, and braces hold the attributes. Two tests drive XMLParser
 * directly, to see the section of each item and the result of AddAttribute.
 */
#include "resources/XMLParser.h"

#include "XmlTestUtil.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace restest;

namespace {

// Writes the byte order mark and then two bytes per character: U+20AC becomes AC 20, or 20 AC in
// big-endian order. Characters above U+FFFF would lose their upper bits, so the text must not
// contain any.
std::string Utf16(const std::wstring& text, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : text) {
        char lo = char(c & 0xFF), hi = char((c >> 8) & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

}  // namespace

TEST(XMLParser, ItemsOfTheGrammar)
{
    // Some results are not those of standard XML. Single quotes stay part of the value, an equals
    // sign inside double quotes is dropped, a repeated attribute keeps its last value, and an
    // unknown entity leaves only its ampersand. A comment needs a space after its opening dashes,
    // or it is read as an element. Quoted text keeps its double spaces and angle brackets.
    // Elements still open at the end are no error.
    struct Case {
        const char* xml;
        const wchar_t* items;
    } cases[] = {
        {"<a x=\"1\" y=2 z>text  more  </a>", L"S:a{x=1,y=2,z=} T:text more E:a"},
        {"<a/>", L"S:a E:a"},
        {"<a />", L"S:a E:a"},
        {"<a x=\"1\"/>", L"S:a{x=1} E:a"},
        {"<a x=1/>", L"S:a{x=1} E:a"},
        {"<a x=\"1\" />", L"S:a{x=1} E:a"},
        {"<a x = \"1\" >", L"S:a{x=1}"},
        {"<a x=\"1\" x=\"2\"/>", L"S:a{x=2} E:a"},
        {"<a x='1'/>", L"S:a{x='1'} E:a"},
        {"<a v=\"x = >y\"/>", L"S:a{v=x  >y} E:a"},
        {"<a v=\"\" w=\"2\"></a>", L"S:a{v=,w=2} E:a"},
        {"<!-- note --><a/><!-- two\nlines -->", L"S:a E:a"},
        {"<a>one<!-- c -->two</a>", L"S:a T:one T:two E:a"},
        {"<!--x--><b/>", L"S:!--x-- S:b E:b"},
        {"<?xml version=\"1.0\"?><r/>", L"P:xml| version=\"1.0\" S:r E:r"},
        {"<?xml?>", L"P:xml|"},
        {"<a t=\"&lt;b&gt;\">x &amp; y &foo;</a>", L"S:a{t=<b>} T:x & y & E:a"},
        {"<a>say \"a  <b>\"  </a>", L"S:a T:say \"a  <b>\" E:a"},
        {"  <a>\n\t lead and\r\n trail \n</a>", L"S:a T:lead and trail E:a"},
        {"<a><b>", L"S:a S:b"},
        {" \n <!-- only -->\n ", L""},
        {"", L""},
        {"<a:b c.d=\"\xE9\"/>", L"S:a:b{c.d=\u00E9} E:a:b"},
    };
    for (const Case& c : cases) {
        XmlRun run = RunXml(c.xml);
        EXPECT_EQ(run.mItems, c.items) << c.xml;
        EXPECT_EQ(run.mError, L"") << c.xml;
    }
}

TEST(XMLParser, ErrorsWithTheirTextsAndLines)
{
    // The line is the one reached when the error was found, and newlines inside a quoted value
    // count too. C0 80 and ED A0 80 are not valid UTF-8: where an item would begin they give an
    // illegal character, but in the middle of text or a tag the same bytes are reported as the end
    // of the file.
    struct Case {
        std::string xml;
        const wchar_t* items;
        const wchar_t* error;
        int line;
    } cases[] = {
        {"<a></b>", L"S:a", L"End 'b' Doesn't Match Start 'a'", 1},
        {"<a>\n<b>\n</a>", L"S:a S:b", L"End 'a' Doesn't Match Start 'b'", 3},
        {"</a>", L"", L"Unexpected End", 1},
        // A last value ending in '/' closes the tag, so its own end tag has nothing to close.
        {"<a x=\"a/\"></a>", L"S:a{x=a} E:a", L"Unexpected End", 1},
        {"a > b", L"", L"Unexpected '>'", 1},
        {"<a><<", L"S:a", L"Unexpected '<'", 1},
        {"<a x=\"1\"\n\n <", L"", L"Unexpected '<'", 3},
        {"<a", L"", L"Unexpected End of File", 1},
        {"<a>text", L"S:a", L"Unexpected End of File", 1},
        {"<!-- open", L"", L"Unexpected End of File", 1},
        {"<?xml ", L"", L"Unexpected End of File", 1},
        {"<a v=\"1\n2\"/>\n</x>", L"S:a{v=1\n2} E:a", L"Unexpected End", 3},
        {"<a>\x01</a>", L"S:a", L"Illegal Character", 1},
        {"\xEF\xBB\xBF\xC0\x80", L"", L"Illegal Character", 1},
        {"\xEF\xBB\xBF\xED\xA0\x80", L"", L"Illegal Character", 1},
        {"\xEF\xBB\xBF<a>x\xC0\x80", L"S:a", L"Unexpected End of File", 1},
        {"\xEF\xBB\xBF<a\n\xED\xA0\x80", L"", L"Unexpected End of File", 2},
    };
    for (const Case& c : cases) {
        XmlRun run = RunXml(c.xml);
        EXPECT_EQ(run.mItems, c.items) << c.xml;
        EXPECT_EQ(run.mError, c.error) << c.xml;
        EXPECT_EQ(run.mLine, c.line) << c.xml;
    }
}

TEST(XMLParser, SectionsTrackTheOpenElements)
{
    TempFolder dir;
    WriteFileBytes(dir.File("t.xml"), "<a><b>t</b><c/></a>");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(dir.File("t.xml")));
    std::vector<std::wstring> seen;
    XMLElement item;
    while (parser.ReadNextElement(item))
        seen.push_back(DescribeItem(item) + L"@" + item.mSection);
    // A start carries the path of its parents only, while text and the end still include the open
    // element: b starts in "a" and ends in "a/b".
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"S:a@", L"S:b@a", L"T:t@a/b", L"E:b@a/b", L"S:c@a", L"E:c@a/c",
                                               L"E:a@a"}));
    EXPECT_FALSE(parser.HasFailed());
}

TEST(XMLParser, Utf16FilesGiveTheSameItems)
{
    const std::wstring xml = L"<?xml version=\"1.0\"?>\n<r name=\"caf\u00E9 \u20AC\">t\u00E9xt</r>";
    const std::wstring expected = L"P:xml| version=\"1.0\" S:r{name=caf\u00E9 \u20AC} T:t\u00E9xt E:r";
    for (bool bigEndian : {false, true}) {
        XmlRun run = RunXml(Utf16(xml, bigEndian));
        EXPECT_EQ(run.mItems, expected) << bigEndian;
        EXPECT_EQ(run.mError, L"");
        // The single newline after the instruction must be counted once, although it takes two
        // bytes in these files.
        EXPECT_EQ(run.mLine, 2);
    }
    XmlRun utf8 = RunXml("\xEF\xBB\xBF<r name=\"caf\xC3\xA9 \xE2\x82\xAC\"/>");
    EXPECT_EQ(utf8.mItems, L"S:r{name=caf\u00E9 \u20AC} E:r");
}

TEST(XMLParser, AddAttributeTellsWhetherTheNameWasNew)
{
    XMLParser parser;
    XMLElement item;
    EXPECT_TRUE(parser.AddAttribute(item, L"x", L"1"));
    EXPECT_TRUE(parser.AddAttribute(item, L"y", L"2"));
    // False means the name was already there, not that the call was refused: the value still
    // changes from 1 to 3.
    EXPECT_FALSE(parser.AddAttribute(item, L"x", L"3"));
    EXPECT_EQ(DescribeItem(item), L"?:{x=3,y=2}");
}
