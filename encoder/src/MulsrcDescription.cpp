// qzmulsrc reading on expat: <qzmulsrc> holds <qzgroup type="video|audio">
// elements, each holding <qztrack file start end [vf]/> elements.
#include "MulsrcDescription.h"

#include <expat.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Shared by the expat callbacks through the parser's user data. depth counts the elements now
// open, so it is 1 inside the root.
struct ParseState {
    MulsrcDescription* out = nullptr;
    XML_Parser parser = nullptr;
    int depth = 0;
    bool sawRoot = false;
    MulsrcGroup* group = nullptr;  // the open group, NULL outside one
    bool failed = false;
};

// atts is expat's null-ended list of name and value pairs; a missing attribute gives NULL.
const char* Attribute(const XML_Char** atts, const char* name) {
    for (int i = 0; atts[i]; i += 2)
        if (strcmp(atts[i], name) == 0)
            return atts[i + 1];
    return nullptr;
}

// Rejects a missing or empty text, any character after the number, and any value outside lo..hi.
// Both "48000x" and a channel count of "0" fail.
bool ParseCount(const char* text, int lo, int hi, int* out) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (*end != '\0' || v < lo || v > hi)
        return false;
    *out = int(v);
    return true;
}

// vf="transpose=N": the only picture filter a track may carry.
int ParseTranspose(const char* vf) {
    // Any other filter, or none at all, gives -1, and the track is then taken without a turn.
    if (!vf || !*vf)
        return -1;
    if (strcmp(vf, "transpose=1") == 0 || strcmp(vf, "transpose=clock") == 0)
        return 1;
    if (strcmp(vf, "transpose=2") == 0 || strcmp(vf, "transpose=cclock") == 0)
        return 2;
    return -1;
}

// Stops the parser so that no later element is read; ParseMulsrcText then sees failed and clears
// the result.
void Fail(ParseState* s) {
    s->failed = true;
    XML_StopParser(s->parser, XML_FALSE);
}

void OpenGroup(ParseState* s, const XML_Char** atts) {
    const char* type = Attribute(atts, "type");
    MulsrcGroup* g = nullptr;
    // A type other than video or audio, or no type at all, fails the whole description.
    if (type && strcmp(type, "video") == 0)
        g = &s->out->video;
    else if (type && strcmp(type, "audio") == 0)
        g = &s->out->audio;
    if (!g)
        return Fail(s);
    if (!g->present) {
        // The first group of a kind gives its format; later ones only add tracks.
        bool ok = g == &s->out->video ? ParseCount(Attribute(atts, "width"), 0, 16384, &g->width) &&
                                            ParseCount(Attribute(atts, "height"), 0, 16384, &g->height)
                                      : ParseCount(Attribute(atts, "sample_rate"), 1000, 384000, &g->sampleRate) &&
                                            ParseCount(Attribute(atts, "channels"), 1, 8, &g->channels);
        if (!ok)
            return Fail(s);
        g->present = true;
    }
    s->group = g;
}

void OpenTrack(ParseState* s, const XML_Char** atts) {
    const char* file = Attribute(atts, "file");
    const char* start = Attribute(atts, "start");
    const char* end = Attribute(atts, "end");
    // A track that lacks any of the three attributes fails the description.
    if (!file || !start || !end)
        return Fail(s);
    MulsrcTrack t;
    t.file = file;
    t.startUs = ParseMulsrcTime(start);
    // The time in the end attribute is kept as the track's length.
    t.durationUs = ParseMulsrcTime(end);
    if (t.startUs < 0 || t.durationUs < 0)
        return Fail(s);
    t.transpose = ParseTranspose(Attribute(atts, "vf"));
    // A track of length zero is dropped rather than failed.
    if (t.durationUs > 0)
        s->group->tracks.push_back(t);
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
    ParseState* s = static_cast<ParseState*>(data);
    // Counted up before the checks here and down in OnEnd, for every element whether it is used or
    // passed over, so depth stays right under unknown nested elements.
    s->depth++;
    if (s->depth == 1) {
        if (strcmp(name, "qzmulsrc") != 0)
            return Fail(s);
        s->sawRoot = true;
    } else if (s->depth == 2 && strcmp(name, "qzgroup") == 0) {
        OpenGroup(s, atts);
    } else if (s->depth == 3 && s->group && strcmp(name, "qztrack") == 0) {
        OpenTrack(s, atts);
    }
    // Other elements carry nothing for us and are passed over.
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
    ParseState* s = static_cast<ParseState*>(data);
    // depth is still the closing element's own depth here, and leaving any depth-2 element ends
    // the open group.
    if (s->depth == 2)
        s->group = nullptr;
    s->depth--;
}

}  // namespace

// The sum of the kept tracks' lengths; zero for a group with no tracks.
int64_t MulsrcGroup::TotalUs() const {
    int64_t total = 0;
    for (const MulsrcTrack& t : tracks)
        total += t.durationUs;
    return total;
}

int64_t ParseMulsrcTime(const std::string& text) {
    // Up to three ':'-separated whole fields, the last with an optional fraction.
    int64_t fields[3] = {0, 0, 0};
    int count = 0;
    size_t pos = 0;
    int64_t fractionUs = 0;
    for (;;) {
        size_t digits = 0;
        int64_t v = 0;
        // Each field takes at most nine digits; a tenth digit leaves text unread, and the text
        // fails.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 9) {
            v = v * 10 + (text[pos++] - '0');
            digits++;
        }
        // An empty field or a fourth field fails: "1::2" and ":5" both give -1.
        if (digits == 0 || count == 3)
            return -1;
        fields[count++] = v;
        if (pos < text.size() && text[pos] == ':') {
            pos++;
            continue;
        }
        break;
    }
    if (pos < text.size() && text[pos] == '.') {
        pos++;
        // The first fraction digit counts tenths of a second, or 100,000 µs each; any digit past
        // the sixth adds nothing.
        int64_t scale = 100000;
        size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fractionUs += (text[pos++] - '0') * scale;
            scale /= 10;
            digits++;
        }
        if (digits == 0)
            return -1;
    }
    if (pos != text.size())
        return -1;
    int64_t seconds = 0;
    for (int i = 0; i < count; i++) {
        // Every field after the first must be under 60. The first field has no upper bound,
        // whether it holds hours, minutes, or seconds when it stands alone.
        if (i > 0 && fields[i] >= 60)
            return -1;
        seconds = seconds * 60 + fields[i];
    }
    // For "1:02:03.5": ((1 × 60) + 2) × 60 + 3 = 3723 s, and the fraction adds 500,000 µs, giving
    // 3,723,500,000.
    return seconds * 1000000 + fractionUs;
}

// True when text[pos] ('&') begins an XML entity or character reference.
static bool IsReferenceAt(const std::string& text, size_t pos) {
    static const char* const kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* named : kNamed)
        if (text.compare(pos, strlen(named), named) == 0)
            return true;
    if (text.compare(pos, 2, "&#") != 0)
        return false;
    size_t i = pos + 2;
    // Only a lowercase x starts a hexadecimal reference.
    bool hex = i < text.size() && text[i] == 'x';
    if (hex)
        i++;
    size_t digits = 0;
    for (; i < text.size() && digits < 8; i++, digits++) {
        char c = text[i];
        bool ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!ok)
            break;
    }
    // A reference needs one to eight digits and then ';'. "&#;" and a trailing "&#12" are not
    // references, so their '&' is escaped.
    return digits > 0 && i < text.size() && text[i] == ';';
}

bool ParseMulsrcText(const std::string& text, MulsrcDescription* out) {
    *out = MulsrcDescription();
    // Descriptions escape their attribute texts; an '&' that begins no
    // reference is taken literally, so an unescaped path still reads.
    std::string escaped;
    escaped.reserve(text.size() + 64);
    // A path such as "a&b" becomes "a&amp;b", which expat turns back into "a&b".
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '&' && !IsReferenceAt(text, i))
            escaped += "&amp;";
        else
            escaped += text[i];
    }
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
        return false;
    ParseState s;
    s.out = out;
    s.parser = parser;
    XML_SetUserData(parser, &s);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    // The whole text goes in one final call; expat itself fails any text that is not well-formed
    // XML.
    bool ok = XML_Parse(parser, escaped.data(), int(escaped.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    // A document that expat accepts still fails when a callback failed or when the root element
    // never appeared.
    ok = ok && !s.failed && s.sawRoot;
    if (!ok)
        *out = MulsrcDescription();
    return ok;
}
