// GeodesyML through libxml2: the document's properties gathered into the
// fields the text form's labels name, then checked by the same rules.
#include "sitelog/geodesyml.h"

#include "sitelog/raw_log.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace qelvan::sitelog {

namespace {

// The version number that ends the namespace is left off, so a prefix comparison accepts every
// schema version.
constexpr const char kNamespace[] = "urn:xml-gov-au:icsm:egeodesy:";
constexpr const char kGmlNamespace[] = "http://www.opengis.net/gml/3.2";

// Elements without a namespace, text nodes and comments are all refused here. The sizeof less one
// leaves the closing zero out of the comparison, so whatever follows the prefix in the document
// does not matter.
bool IsGeo(const xmlNode* n) {
    return n && n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
           std::strncmp(reinterpret_cast<const char*>(n->ns->href), kNamespace, sizeof kNamespace - 1) == 0;
}

bool Named(const xmlNode* n, const char* name) {
    return IsGeo(n) && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// Looks at direct children only and keeps document order, which later numbers the equipment
// blocks. A null parent gives an empty list.
std::vector<const xmlNode*> Children(const xmlNode* parent, const char* name) {
    std::vector<const xmlNode*> found;
    for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (Named(c, name)) found.push_back(c);
    return found;
}

// The first match wins, and a null parent gives null, so callers can look inside an element that
// may be absent without testing it first.
const xmlNode* Child(const xmlNode* parent, const char* name) {
    for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (Named(c, name)) return c;
    return nullptr;
}

// A property's object: <siteIdentification><SiteIdentification> in 0.5 and
// 0.6, the property itself where 0.4 puts the fields straight inside it.
const xmlNode* Inner(const xmlNode* property) {
    // The property must not be null. Only its first letter is raised, so "gnssReceiver" looks for
    // a child "GnssReceiver".
    std::string object = reinterpret_cast<const char*>(property->name);
    if (!object.empty() && object[0] >= 'a' && object[0] <= 'z') object[0] = static_cast<char>(object[0] - 'a' + 'A');
    const xmlNode* inner = Child(property, object.c_str());
    return inner ? inner : property;
}

int Line(const xmlNode* n) { return static_cast<int>(xmlGetLineNo(n)); }

// UTF-8 as the text form's code page 1252; a character it lacks is '?',
// and so is each byte of what is not UTF-8 (libxml2's messages quote the
// bytes it could not read).
std::string ToCodePage(const std::string& utf8) {
    // The code points of bytes 0x80 to 0x9F, in byte order: entry k belongs to byte 0x80 + k. A
    // zero marks a byte with no character, and the search below skips it.
    static const unsigned short kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                             0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                             0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                             0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The length of the sequence as its first byte announces it. A stray continuation byte
        // also gets 2 here, and the next line refuses it.
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        bool valid = c < 0x80 || (c >= 0xC2 && c <= 0xF4);  // else a continuation byte, or too long
        // The mask keeps the payload bits of the first byte. For C3 A9, n is 2, C3 & 1F gives 3,
        // and 3 << 6 | 29 gives E9, which is also the output byte.
        unsigned long cp = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n && valid; ++k) {
            // The length is tested before the byte is read. After a failed test the next line
            // still runs once, at most at utf8[size()], which a const string defines as a zero
            // character; then the loop ends.
            valid = i + k < utf8.size() && (utf8[i + k] & 0xC0) == 0x80;
            cp = cp << 6 | (utf8[i + k] & 0x3F);
        }
        if (!valid || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) {
            out += '?';
            ++i;
            continue;
        }
        i += n;
        char byte = '?';
        // Code points 0x80 to 0x9F are not copied, because those bytes mean other characters in
        // the code page. They stay '?' unless the table lists them.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) byte = static_cast<char>(cp);
        for (int k = 0; k < 32; ++k)
            if (kHigh[k] != 0 && kHigh[k] == cp) byte = static_cast<char>(0x80 + k);
        out += byte;
    }
    return out;
}

std::string Trimmed(const std::string& s) {
    // Line ends count as blanks here, since an element's text may be laid out over several lines.
    const char* blanks = " \t\r\n";
    const std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// libxml2's message on one line: it puts the bytes it cannot read on a
// line of their own.
std::string OneLine(std::string s) {
    // Trimmed first, so that only the line breaks inside the message turn into spaces.
    s = Trimmed(s);
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// libxml2 writes some errors, those of an encoding's conversion, to
// standard error whatever the parse's options say: they are its findings.
void Quiet(void*, const char*, ...) {}

std::string Text(const xmlNode* n) {
    if (!n) return {};
    // libxml2 hands over a new string that the caller must release with xmlFree, hence the
    // deleter. The content includes the text of nested elements. A missing element reads the same
    // as an empty one.
    std::unique_ptr<xmlChar, decltype(xmlFree)> content(xmlNodeGetContent(n), xmlFree);
    return content ? Trimmed(ToCodePage(reinterpret_cast<const char*>(content.get()))) : std::string();
}

std::string Attribute(const xmlNode* n, const char* name, const char* ns) {
    // With a namespace the attribute must belong to it; without one xmlGetProp goes by the local
    // name alone.
    std::unique_ptr<xmlChar, decltype(xmlFree)> value(
        ns ? xmlGetNsProp(n, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(ns))
           : xmlGetProp(n, reinterpret_cast<const xmlChar*>(name)),
        xmlFree);
    return value ? Trimmed(ToCodePage(reinterpret_cast<const char*>(value.get()))) : std::string();
}

bool Digits(const std::string& s, std::size_t from, std::size_t n) {
    // Tested first, so that the loop never indexes beyond the end.
    if (s.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// An xs:dateTime in the text form's notation: seconds only when not zero, a
// fraction of a second dropped, "+00:00" or no zone read as Z. Other text
// as written, for the rules of the text form to judge.
std::string LogDate(const std::string& t) {
    // The length test comes first, because the tests after it index up to position 18. Month, day,
    // hour and minute are not looked at here; ReadDate judges them later.
    if (t.size() < 19 || !Digits(t, 0, 4) || t[10] != 'T' || t[13] != ':' || t[16] != ':' || !Digits(t, 17, 2))
        return t;
    std::size_t rest = 19;
    if (rest < t.size() && t[rest] == '.')
        for (++rest; rest < t.size() && t[rest] >= '0' && t[rest] <= '9';) ++rest;
    const std::string zone = t.substr(rest);
    // Any other offset is returned unchanged: dropping it would move the instant. ReadDate then
    // reports the text as a bad date.
    if (zone != "Z" && zone != "z" && zone != "+00:00" && zone != "-00:00" && !zone.empty()) return t;
    // "2007-06-01T00:00:30.5Z" becomes "2007-06-01T00:00:30Z", while zero seconds leave
    // "2007-06-01T00:00Z".
    return t.compare(17, 2, "00") == 0 ? t.substr(0, 16) + "Z" : t.substr(0, 19) + "Z";
}

// Copies elements into the RawLog it refers to, which must outlive it. It judges no value: the
// checks are left to BuildSiteLog.
class Reader {
public:
    explicit Reader(RawLog& raw) : raw_(raw) {}

    void Site(const xmlNode* root, const xmlNode* siteLog) {
        // The newest of the forms' dates prepared.
        for (const xmlNode* form : Children(siteLog, "formInformation")) {
            const xmlNode* date = Child(Inner(form), "datePrepared");
            if (!date) continue;
            // Compared as text, which follows time for dates written year first. On a tie the
            // earlier form stays, and with it its line number.
            auto it = raw_.ids.find("date prepared");
            const std::string text = Text(date);
            if (it == raw_.ids.end() || text > it->second.value) raw_.ids["date prepared"] = {text, Line(date)};
        }
        const xmlNode* site = Child(siteLog, "siteIdentification");
        // The date prepared is already stored at this point, so it survives a log without an
        // identification.
        if (!site) return;
        site = Inner(site);
        const xmlNode* four = Child(site, "fourCharacterID");
        Id("four character id", four);
        Id("iers domes number", Child(site, "iersDOMESNumber"));
        // A nineCharacterID element ends the search even when its text is unusable; the Builder
        // decides later whether it is a valid id.
        if (const xmlNode* nine = Child(site, "nineCharacterID")) {
            Id("nine character id", nine);
            return;
        }
        const std::string id = Text(four);
        const xmlNode* monument = Child(site, "monumentNumber");
        const xmlNode* receiver = Child(site, "receiverNumber");
        const xmlNode* location = Child(siteLog, "siteLocation");
        const xmlNode* country = location ? Child(Inner(location), "countryCodeISO") : nullptr;
        std::string code = country ? Attribute(country, "codeListValue", nullptr) : std::string();
        // The attribute is preferred, and the element's own text is used when the attribute is not
        // three characters long.
        if (code.size() != 3 && country) code = Text(country);
        const std::string composed = id + Text(monument) + Text(receiver) + code;
        // HOUZ, 0, 0 and GLP make HOUZ00GLP. The two lengths together refuse a missing country
        // code or a number of several digits.
        if (monument && receiver && id.size() == 4 && composed.size() == 9) {
            raw_.ids["nine character id"] = {composed, Line(monument)};
            return;
        }
        const std::string gmlId = Attribute(root, "id", kGmlNamespace);
        // A gml:id can be any name, so it counts only with nine characters that begin with the
        // four-character id exactly as written.
        if (gmlId.size() == 9 && id.size() == 4 && gmlId.compare(0, 4, id) == 0)
            raw_.ids["nine character id"] = {gmlId, Line(root)};
    }

    // Each kept gnssReceiver or gnssAntenna as a block of its section.
    void Equipment(const xmlNode* siteLog, const char* property, int section,
                   const std::vector<std::pair<const char*, const char*>>& fields) {
        int number = 0;
        for (const xmlNode* p : Children(siteLog, property)) {
            // Deleted entries are skipped before the counter moves, so the numbers have no gaps:
            // if the second of three receivers is deleted, the third becomes 3.2. An empty
            // dateDeleted does not count.
            if (!Text(Child(p, "dateDeleted")).empty()) continue;
            const xmlNode* object = Inner(p);
            RawBlock block{std::to_string(section) + "." + std::to_string(++number), section, Line(object), {}};
            for (const auto& [element, label] : fields) {
                const xmlNode* n = Child(object, element);
                // Two elements may share a label, and the one listed first wins when it is
                // present. That is why igsModelCode stands before receiverType and antennaType in
                // the lists.
                if (!n || block.fields.count(label)) continue;
                std::string value = Text(n);
                if (std::strncmp(element, "date", 4) == 0) value = LogDate(value);
                block.fields.emplace(label, RawField{value, Line(n)});
            }
            raw_.blocks.push_back(std::move(block));
        }
    }

private:
    void Id(const char* key, const xmlNode* n) {
        // An absent element leaves no entry, which the Builder tells apart from an empty one: only
        // the latter is worth a warning.
        if (n) raw_.ids[key] = {Text(n), Line(n)};
    }

    RawLog& raw_;
};

// The document needs its own deleter, because freeing the parser context does not free the
// document it returned.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct ContextFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

}  // namespace

bool ReadsGeodesyMl() { return true; }

// Each early return leaves a log with its path and one error. A document that gets past them is
// judged by BuildSiteLog, like the text form.
SiteLog ParseGeodesyMl(const std::string& bytes, const std::string& path) {
    SiteLog log;
    log.path = path;
    auto error = [&](int line, const std::string& message) {
        log.findings.push_back({true, line, message, "not-a-site-log"});
    };
    // Must come before the parse, which takes the length as an int.
    if (bytes.size() > kMaxSiteLogBytes) {
        error(0, "not a GeodesyML site log: " + std::to_string(bytes.size()) + " bytes, more than " +
                     std::to_string(kMaxSiteLogBytes) + " a site log could hold");
        return log;
    }
    // libxml2 sets up its global state once, before threads parse at once.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // Set on every call, because each worker thread of LoadSiteLogFolder has a handler of its own.
    xmlSetGenericErrorFunc(nullptr, Quiet);  // for this thread
    std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
    if (!context) throw std::bad_alloc();
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES));
    if (!doc || !context->wellFormed) {
        // The error belongs to the context, so its message is copied while the context is still
        // alive.
        const xmlError* e = xmlCtxtGetLastError(context.get());
        const std::string why = e && e->message ? OneLine(e->message) : "it does not parse";
        error(e ? e->line : 0, "not a GeodesyML site log: not well-formed XML: " + ToCodePage(why));
        return log;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!Named(root, "GeodesyML")) {
        const std::string name = root ? reinterpret_cast<const char*>(root->name) : "";
        error(root ? Line(root) : 0, "not a GeodesyML site log: the document is <" + ToCodePage(name) +
                                         ">, not <GeodesyML> of " + kNamespace + "*");
        return log;
    }
    const xmlNode* siteLog = Child(root, "siteLog");
    if (!siteLog) {
        error(Line(root), "not a GeodesyML site log: <GeodesyML> holds no <siteLog>");
        return log;
    }
    RawLog raw;
    // With both sections marked as present, a document without equipment gets the empty-section
    // warning rather than the missing-section error.
    raw.sections = {3, 4};  // the schema's equipment lists, empty or not
    Reader reader(raw);
    reader.Site(root, siteLog);
    reader.Equipment(siteLog, "gnssReceiver", 3,
                     {{"igsModelCode", "receiver type"},
                      {"receiverType", "receiver type"},
                      {"manufacturerSerialNumber", "serial number"},
                      {"firmwareVersion", "firmware version"},
                      {"dateInstalled", "date installed"},
                      {"dateRemoved", "date removed"}});
    // The labels must be spelt as LabelKey would give them, in lower case with single blanks,
    // since the Builder looks them up by that text.
    reader.Equipment(siteLog, "gnssAntenna", 4,
                     {{"igsModelCode", "antenna type"},
                      {"antennaType", "antenna type"},
                      {"antennaRadomeType", "antenna radome type"},
                      {"manufacturerSerialNumber", "serial number"},
                      {"marker-arpUpEcc.", "marker->arp up ecc. (m)"},
                      {"marker-arpNorthEcc.", "marker->arp north ecc(m)"},
                      {"marker-arpEastEcc.", "marker->arp east ecc(m)"},
                      {"dateInstalled", "date installed"},
                      {"dateRemoved", "date removed"}});
    BuildSiteLog(raw, log);
    return log;
}

}  // namespace qelvan::sitelog
