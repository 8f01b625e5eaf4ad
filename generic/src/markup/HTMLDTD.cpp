// HTMLDTD.cpp — the element and entity tables of HTML.
//
// Element and entity numbers are positions in these tables and are shared by every markup
// sink, so entries are never inserted or reordered: new ones go at the end. Each attribute list is in alphabetical
// order because the parser finds attributes by binary search.
#include "HTMLDTD.h"

#include <cstddef>

namespace {

// An attribute's number is its position in its list. HTStartAnchor sets flags at HTML_A_HREF and
// HTML_A_NAME, and GenStartElement writes tag.attributes[i] for each flag i it finds set, so those
// constants have to agree with this order: HREF is 1 and NAME is 4. Unlike an element, a new
// attribute can't simply go at the end; it takes its alphabetical place, and the number of each
// name after it moves up by one, together with any constant for it.
const char *const kAAttributes[] = {"EFFECT", "HREF", "ID",  "METHODS", "NAME",
                                    "PRINT",  "REL",  "REV", "SHAPE",   "TITLE"};
const char *const kBaseAttributes[] = {"HREF"};
const char *const kChangedAttributes[] = {"ID", "IDREF"};
const char *const kDlAttributes[] = {"COMPACT", "ID", "INDEX"};
const char *const kFigAttributes[] = {"ALIGN", "ID", "INDEX", "ISMAP", "LANG", "SRC"};
const char *const kFormAttributes[] = {"ACTION", "ID", "INDEX", "LANG", "METHOD"};
const char *const kHtmlplusAttributes[] = {"FORMS", "VERSION"};
// Shared by many entries of kTags, so a name added here is added to all of those elements at once.
// An attribute number means something only together with its element: LANG is 2 in this list, but
// 3 in the list P uses, where ALIGN comes first.
const char *const kIdIndexLang[] = {"ID", "INDEX", "LANG"};
const char *const kImageAttributes[] = {"ALIGN", "ISMAP", "LANG", "SEETHRU", "SRC"};
// Not interchangeable with the IMAGE list above: SRC is 4 in both, but ISMAP is 1 there and 2
// here, because ALT comes before it.
const char *const kImgAttributes[] = {"ALIGN", "ALT", "ISMAP", "SEETHRU", "SRC"};
// The longest list, with 12 names. Callers such as StartPlain pass arrays of SGML_MAX_ATTRIBUTES
// flags and values, and GenStartElement reads as many of them as the element has attributes, so a
// list must not outgrow that constant. MAX stands before MAXLENGTH because a name that is the
// beginning of another sorts first.
const char *const kInputAttributes[] = {"ALIGN", "CHECKED", "DISABLED", "ERROR", "MAX",  "MAXLENGTH",
                                        "MIN",   "NAME",    "SIZE",     "SRC",   "TYPE", "VALUE"};
const char *const kIsindexAttributes[] = {"ACTION"};
// Used by both L and P, so a change for one changes the other.
const char *const kLAttributes[] = {"ALIGN", "ID", "INDEX", "LANG"};
const char *const kLiAttributes[] = {"ID", "INDEX", "LANG", "SRC"};
const char *const kLinkAttributes[] = {"HREF", "IDREF", "METHODS", "REL", "REV"};
const char *const kIdAttribute[] = {"ID"};
const char *const kNextidAttributes[] = {"N"};
const char *const kNoteAttributes[] = {"ID", "INDEX", "LANG", "ROLE"};
const char *const kOlAttributes[] = {"COMPACT", "ID", "INDEX", "LANG"};
const char *const kOptionAttributes[] = {"DISABLED", "LANG", "SELECTED", "VALUE"};
const char *const kRenderAttributes[] = {"STYLE", "TAG"};
const char *const kSelectAttributes[] = {"ERROR", "LANG", "MULTIPLE", "NAME", "SIZE"};
const char *const kTabAttributes[] = {"ALIGN", "AT"};
const char *const kTableAttributes[] = {"BORDER", "ID", "INDEX", "LANG"};
// TD and TH share this list, which keeps their attribute numbers the same.
const char *const kCellAttributes[] = {"ALIGN", "COLSPAN", "ROWSPAN", "TAG"};
const char *const kTextareaAttributes[] = {"COLS", "DISABLED", "ERROR", "LANG", "NAME", "ROWS"};
const char *const kMetaAttributes[] = {"CHARSET", "CONTENT", "HTTP-EQUIV", "NAME"};
// The first four names are those of the OL list, so COMPACT, ID, INDEX and LANG have the same
// numbers in both; PLAIN and WRAP follow as 4 and 5.
const char *const kUlAttributes[] = {"COMPACT", "ID", "INDEX", "LANG", "PLAIN", "WRAP"};

// Takes the length from the array's type, so the counts in kTags follow the lists without being
// kept by hand. A plain pointer does not match the parameter and fails to compile, which is why
// elements without attributes give nullptr and a literal 0 instead.
template <size_t N>
constexpr int Count(const char *const (&)[N]) { return static_cast<int>(N); }

// Each entry holds the name, the attribute list, its length and the kind of contents. P, LI, DD,
// DT and OPTION are SGML_EMPTY just as BR is, although text usually follows them: that text counts
// as coming after the element, not inside it. HTMLGen.cpp also uses the last field, setting a
// break point around the tags of elements that are not SGML_EMPTY. The names are not sorted over
// the whole table, since META comes after XMP, so a search by name can't assume that they are.
const HTTag kTags[] = {
    {"A", kAAttributes, Count(kAAttributes), SGML_MIXED},  // 0
    {"ABBREV", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 1
    {"ABSTRACT", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 2
    {"ACRONYM", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 3
    {"ADDED", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 4
    {"ADDRESS", nullptr, 0, SGML_MIXED},  // 5
    {"ARG", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 6
    {"B", nullptr, 0, SGML_CHARACTER},  // 7
    {"BASE", kBaseAttributes, Count(kBaseAttributes), SGML_MIXED},  // 8
    {"BLOCKQUOTE", nullptr, 0, SGML_MIXED},  // 9
    {"BODY", nullptr, 0, SGML_MIXED},  // 10
    {"BOX", nullptr, 0, SGML_MIXED},  // 11
    {"BR", kIdIndexLang, Count(kIdIndexLang), SGML_EMPTY},  // 12
    {"BYLINE", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 13
    {"CAPTION", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 14
    {"CHANGED", kChangedAttributes, Count(kChangedAttributes), SGML_MIXED},  // 15
    {"CITE", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 16
    {"CMD", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 17
    {"CODE", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 18
    {"COMMENT", nullptr, 0, SGML_MIXED},  // 19
    {"DD", kIdIndexLang, Count(kIdIndexLang), SGML_EMPTY},  // 20
    {"DFN", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 21
    {"DIR", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 22
    {"DL", kDlAttributes, Count(kDlAttributes), SGML_MIXED},  // 23
    {"DT", kIdIndexLang, Count(kIdIndexLang), SGML_EMPTY},  // 24
    {"EM", kIdIndexLang, Count(kIdIndexLang), SGML_CHARACTER},  // 25
    {"FIG", kFigAttributes, Count(kFigAttributes), SGML_MIXED},  // 26
    {"FOOTNOTE", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 27
    {"FORM", kFormAttributes, Count(kFormAttributes), SGML_MIXED},  // 28
    {"H1", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 29
    {"H2", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 30
    {"H3", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 31
    {"H4", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 32
    {"H5", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 33
    {"H6", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 34
    {"H7", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 35
    {"HEAD", nullptr, 0, SGML_MIXED},  // 36
    {"HR", kIdIndexLang, Count(kIdIndexLang), SGML_EMPTY},  // 37
    {"HTML", nullptr, 0, SGML_MIXED},  // 38
    {"HTMLPLUS", kHtmlplusAttributes, Count(kHtmlplusAttributes), SGML_MIXED},  // 39
    {"I", kIdIndexLang, Count(kIdIndexLang), SGML_CHARACTER},  // 40
    {"IMAGE", kImageAttributes, Count(kImageAttributes), SGML_EMPTY},  // 41
    {"IMG", kImgAttributes, Count(kImgAttributes), SGML_EMPTY},  // 42
    {"INPUT", kInputAttributes, Count(kInputAttributes), SGML_EMPTY},  // 43
    {"ISINDEX", kIsindexAttributes, Count(kIsindexAttributes), SGML_EMPTY},  // 44
    {"KBD", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 45
    {"L", kLAttributes, Count(kLAttributes), SGML_MIXED},  // 46
    {"LI", kLiAttributes, Count(kLiAttributes), SGML_EMPTY},  // 47
    {"LINK", kLinkAttributes, Count(kLinkAttributes), SGML_EMPTY},  // 48
    {"LISTING", nullptr, 0, SGML_LITERAL},  // 49
    {"LIT", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 50
    {"MARGIN", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 51
    {"MATH", kIdAttribute, Count(kIdAttribute), SGML_MIXED},  // 52
    {"MENU", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 53
    {"NEXTID", kNextidAttributes, Count(kNextidAttributes), SGML_EMPTY},  // 54
    {"NOTE", kNoteAttributes, Count(kNoteAttributes), SGML_EMPTY},  // 55
    {"OL", kOlAttributes, Count(kOlAttributes), SGML_MIXED},  // 56
    {"OPTION", kOptionAttributes, Count(kOptionAttributes), SGML_EMPTY},  // 57
    {"OVER", nullptr, 0, SGML_MIXED},  // 58
    {"P", kLAttributes, Count(kLAttributes), SGML_EMPTY},  // 59
    {"PERSON", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 60
    {"PLAINTEXT", nullptr, 0, SGML_LITERAL},  // 61
    {"PRE", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 62
    {"Q", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 63
    {"QUOTE", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 64
    {"RENDER", kRenderAttributes, Count(kRenderAttributes), SGML_MIXED},  // 65
    {"REMOVED", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 66
    {"S", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 67
    {"SAMP", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 68
    {"SELECT", kSelectAttributes, Count(kSelectAttributes), SGML_MIXED},  // 69
    {"STRONG", kIdIndexLang, Count(kIdIndexLang), SGML_CHARACTER},  // 70
    {"SUB", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 71
    {"SUP", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 72
    {"TAB", kTabAttributes, Count(kTabAttributes), SGML_EMPTY},  // 73
    {"TABLE", kTableAttributes, Count(kTableAttributes), SGML_MIXED},  // 74
    {"TD", kCellAttributes, Count(kCellAttributes), SGML_MIXED},  // 75
    {"TEXTAREA", kTextareaAttributes, Count(kTextareaAttributes), SGML_MIXED},  // 76
    {"TH", kCellAttributes, Count(kCellAttributes), SGML_MIXED},  // 77
    {"TITLE", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 78
    {"TR", kIdAttribute, Count(kIdAttribute), SGML_MIXED},  // 79
    {"TT", kIdIndexLang, Count(kIdIndexLang), SGML_CHARACTER},  // 80
    {"U", kIdIndexLang, Count(kIdIndexLang), SGML_CHARACTER},  // 81
    {"UL", kUlAttributes, Count(kUlAttributes), SGML_MIXED},  // 82
    {"VAR", kIdIndexLang, Count(kIdIndexLang), SGML_MIXED},  // 83
    {"XMP", nullptr, 0, SGML_LITERAL},  // 84
    // Elements of later HTML that today's pages depend on, after the original ones so that
    // every earlier number stays.
    {"META", kMetaAttributes, Count(kMetaAttributes), SGML_EMPTY},  // 85
    {"SCRIPT", nullptr, 0, SGML_LITERAL},  // 86
    {"STYLE", nullptr, 0, SGML_LITERAL},  // 87
};

// Runs parallel to kEntityCharacters: number 34 is "amp" here and 0x26 there, so a new entity
// needs an entry at the end of both. Case distinguishes names: "dagger" is 119 and "Dagger" is
// 120, with different characters. Names are sorted, capitals first, only up to number 66. They are
// stored without the '&' and ';', which GenPutEntity adds itself.
const char *const kEntityNames[] = {
    "AElig", "Aacute", "Acirc", "Agrave", "Aring", "Atilde", "Auml", "Ccedil", "ETH", "Eacute",
    "Ecirc", "Egrave", "Euml", "Iacute", "Icirc", "Igrave", "Iuml", "Ntilde", "Oacute", "Ocirc",
    "Ograve", "Oslash", "Otilde", "Ouml", "THORN", "Uacute", "Ucirc", "Ugrave", "Uuml",
    "Yacute", "aacute", "acirc", "aelig", "agrave", "amp", "aring", "atilde", "auml", "ccedil",
    "eacute", "ecirc", "egrave", "eth", "euml", "gt", "iacute", "icirc", "igrave", "iuml", "lt",
    "nbsp", "ntilde", "oacute", "ocirc", "ograve", "oslash", "otilde", "ouml", "quot", "szlig",
    "thorn", "uacute", "ucirc", "ugrave", "uuml", "yacute", "yuml",
    // The entity names of later HTML whose characters the code page holds, by number from 67.
    "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo",
    "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para",
    "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "times",
    "divide", "OElig", "oelig", "Scaron", "scaron", "Yuml", "fnof", "circ", "tilde", "ensp", "emsp",
    "thinsp", "ndash", "mdash", "lsquo", "rsquo", "sbquo", "ldquo", "rdquo", "bdquo", "dagger",
    "Dagger", "bull", "hellip", "permil", "lsaquo", "rsaquo", "euro", "trade", "apos",
};

// The character each entity stands for in the code page (up to number 66 the ISO 8859-1
// ones); nbsp is an ordinary space.
const unsigned char kEntityCharacters[] = {
    0xC6, 0xC1, 0xC2, 0xC0, 0xC5, 0xC3, 0xC4, 0xC7, 0xD0, 0xC9, 0xCA, 0xC8, 0xCB, 0xCD, 0xCE,
    0xCC, 0xCF, 0xD1, 0xD3, 0xD4, 0xD2, 0xD8, 0xD5, 0xD6, 0xDE, 0xDA, 0xDB, 0xD9, 0xDC, 0xDD,
    0xE1, 0xE2, 0xE6, 0xE0, 0x26, 0xE5, 0xE3, 0xE4, 0xE7, 0xE9, 0xEA, 0xE8, 0xF0, 0xEB, 0x3E,
    0xED, 0xEE, 0xEC, 0xEF, 0x3C, 0x20, 0xF1, 0xF3, 0xF4, 0xF2, 0xF8, 0xF5, 0xF6, 0x22, 0xDF,
    0xFE, 0xFA, 0xFB, 0xF9, 0xFC, 0xFD, 0xFF,
    // Latin-1 signs, then the typographic characters in 0x80 to 0x9F; the spaces of other
    // widths are ordinary spaces, as nbsp is.
    0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0,
    0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xD7,
    0xF7, 0x8C, 0x9C, 0x8A, 0x9A, 0x9F, 0x83, 0x88, 0x98, 0x20, 0x20, 0x20, 0x96, 0x97, 0x91, 0x92,
    0x82, 0x93, 0x94, 0x84, 0x86, 0x87, 0x95, 0x85, 0x89, 0x8B, 0x9B, 0x80, 0x99, 0x27,
};

// The array takes its size from its entries, so adding an element without raising HTML_ELEMENTS,
// or the reverse, stops the build. Only the number of entries is checked; two swapped entries
// would still compile and give each element the other's number.
static_assert(sizeof kTags / sizeof kTags[0] == HTML_ELEMENTS, "one entry per element number");
// This also catches a comma left out between two names, which would join the two literals into one
// and shift every later number down.
static_assert(sizeof kEntityNames / sizeof kEntityNames[0] == HTML_ENTITIES, "one name per entity");
// No division is needed here, because an unsigned char has size 1.
static_assert(sizeof kEntityCharacters == HTML_ENTITIES, "one character per entity");

}  // namespace

// The tables above are local to this file, so other code reaches the elements through this object,
// as GenStartElement does with HTML_dtd.tags[element]. The indexing has no check of its own; the
// generator tests the number against HTML_ELEMENTS first. The entity characters are not part of it
// and come from HTML_entityCharacter.
const SGML_dtd HTML_dtd = {kTags, HTML_ELEMENTS, kEntityNames, HTML_ENTITIES};

// The result can't be turned back into an entity number: nbsp, ensp, emsp and thinsp (50 and 108
// to 110) all give 0x20. Many results are above 0x7F and become negative where they are stored in
// a signed char.
unsigned char HTML_entityCharacter(int entity_number) {
    // No entity has the character 0, so 0 unambiguously means an unknown number. The last valid
    // number is 128, "apos"; 129 equals HTML_ENTITIES and is already refused.
    if (entity_number < 0 || entity_number >= HTML_ENTITIES) return 0;
    return kEntityCharacters[entity_number];
}

// The name returned is a string literal that lasts as long as the program, so the caller must not
// free it.
const char *HTML_entityName(int entity_number) {
    // GenPutEntity relies on this null: it tests the name before writing the '&', so an unknown
    // number leaves nothing in the output.
    if (entity_number < 0 || entity_number >= HTML_ENTITIES) return nullptr;
    return kEntityNames[entity_number];
}
