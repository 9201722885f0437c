/*
 * Writes the hand-editable values of a library's sprites and animations as JSON and puts such a
 * file back into a library. Reading has two stages: a SAX reader builds the document and refuses
 * syntax faults by line and column, then the shape functions convert it to SEdits, throwing
 * SShapeError with the place of a misfit, which ParseEdits turns into its error text. The caller's
 * SEdits changes only once the whole text has passed. Applying is a separate step that matches
 * entries to objects by handle, kind and order of occurrence, and reports misfits as findings
 * instead of failing.
 */
#include "editor/EditsFile.h"

#include "basic/CFileStream.h"
#include "basic/PrintableText.h"
#include "basic/SystemFile.h"
#include "basic/WriteFileSafely.h"
#include "editor/LibraryJson.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

namespace EditorBrin {

namespace {

/// The only layout of the file so far; a later one gets a new number.
constexpr int kEditsVersion = 1;

using Json = nlohmann::json;

// Builds the JSON entry that ReadObject takes back, so a key added here must also be added to the
// list ReadObject allows. The kind name goes in unchecked; EditsFileText leaves out the objects
// for which it is null.
nlohmann::ordered_json ObjectEdits(const GfxBrin::AGfxObject& object) {
    // ordered_json keeps the keys in the order they are added, so the text does not change between
    // exports for that reason. The cast keeps the handle within 0 to 4294967295, the range
    // ReadObject accepts.
    nlohmann::ordered_json json = {
        {"handle", static_cast<uint32_t>(object.GetHandle())},
        {"kind", ObjectKindName(object.GetType())},
        {"flags", object.GetFlags()},
    };
    nlohmann::ordered_json origins = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < object.GetImageCount(); ++i) {
        const GfxBrin::CImage* image = object.GetImageAt(i);
        // The position in the list is the image entry's index, so an entry without an image must
        // still put a null here; leaving it out would shift the origins after it onto the wrong
        // images. The braces with two numbers make a JSON array [x, y].
        origins.push_back(image ? nlohmann::ordered_json{image->GetOriginX(), image->GetOriginY()}
                                : nlohmann::ordered_json(nullptr));
    }
    json["origins"] = origins;
    // For a sprite this must add no "frames" key, as ReadObject refuses a sprite that has one.
    AddFramesJson(json, object);
    return json;
}

/// "line:column" of the byte at index position of text, both counted from 1.
std::string LineAndColumn(const std::string& text, size_t position) {
    // A position past the end is taken as the end, so a fault at the end of the text still gets a
    // place. For "ab\ncd" and position 4 the last line starts at 3, which gives "2:2".
    position = std::min(position, text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < position; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(position - lineStart + 1);
}

/// The description of a parse error without the library's own prefix and position.
std::string ParseErrorText(const std::string& what) {
    const size_t column = what.find("column ");
    const size_t colon = column == std::string::npos ? what.npos : what.find(": ", column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

/// The longest text of the file a message quotes; a longer one is cut and its size told.
constexpr size_t kQuotedBytes = 40;

/// text as a message puts it in quotes: quotes and backslashes escaped, then whatever could
/// not be shown in one terminal line.
std::string Escape(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size());
    for (const char c : text) {
        // The backslash is escaped along with the quote, so that a quote taken from the file
        // cannot be mistaken for the end of the quoted text.
        if (c == '\\' || c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    return Basic::PrintableText(quoted);
}

/// text as a message quotes it: escaped, and cut after kQuotedBytes with its length told.
std::string Quoted(std::string_view text) {
    if (text.size() <= kQuotedBytes) {
        return Escape(text);
    }
    size_t cut = kQuotedBytes;
    // Not inside a UTF-8 sequence: the cut one would be shown as bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
        --cut;
    }
    return Escape(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " characters)";
}

/// The deepest nesting an edits file may have: it needs five levels (the file, the list of
/// objects, an object, its frame list, a frame entry), and each level costs memory.
constexpr size_t kMaxDepth = 16;

/// A char iterator that tells a shared counter how far the parser has read, so that the
/// places of faults the parser does not locate itself (a repeated key) can be given.
class CReadPosition {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Copies share the counter behind furthest, so it moves on whichever copy the parser advances.
    // Both the text and the counter must outlive every copy.
    CReadPosition(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    CReadPosition& operator++() {
        *furthest_ = ++at_;
        return *this;
    }
    CReadPosition operator++(int) {
        CReadPosition before = *this;
        // Goes through the prefix form so that the shared counter moves here too.
        ++*this;
        return before;
    }
    friend bool operator==(const CReadPosition& a, const CReadPosition& b) {
        return a.at_ == b.at_;
    }
    friend bool operator!=(const CReadPosition& a, const CReadPosition& b) { return !(a == b); }

private:
    const char* at_;
    const char** furthest_;
};

/// Builds the document as nlohmann's own parser does, but refuses what that one would take
/// silently or throw: a key given twice in one object (the last would win), nesting deeper
/// than kMaxDepth, and a number beyond a double (an exception out of the parser). Every
/// refusal names its line and column.
class CEditsReader : public nlohmann::json_sax<Json> {
public:
    // Keeps a reference to text, which must outlive the reader. Reading starts with nothing
    // consumed, so furthest_ points at the first byte.
    explicit CEditsReader(const std::string& text) : text_(text), furthest_(text.data()) {}

    /// Parses the whole text; false with error set.
    bool Read(Json& document, std::string& error) {
        // The parser calls the handlers below as it reads, and the first one to return false ends
        // the parse. The end iterator carries the same counter but is only compared against, so it
        // does not disturb it.
        const bool read =
            Json::sax_parse(CReadPosition(text_.data(), &furthest_),
                            CReadPosition(text_.data() + text_.size(), &furthest_), this);
        if (!read) {
            error = error_.empty() ? "the file cannot be read as JSON" : error_;
            return false;
        }
        // The document is moved out, so a reader serves for one Read.
        document = std::move(root_);
        return true;
    }

    // Add returns the address of the value it stored, which is never null, so the scalar callbacks
    // let the parser go on. Refusals come from key, Open and parse_error.
    bool null() override { return Add(nullptr) != nullptr; }
    bool boolean(bool value) override { return Add(value) != nullptr; }
    bool number_integer(number_integer_t value) override { return Add(value) != nullptr; }
    bool number_unsigned(number_unsigned_t value) override { return Add(value) != nullptr; }
    bool number_float(number_float_t value, const string_t&) override {
        return Add(value) != nullptr;
    }
    bool string(string_t& value) override { return Add(std::move(value)) != nullptr; }
    bool binary(binary_t& value) override { return Add(Json::binary(std::move(value))) != nullptr; }
    bool start_object(std::size_t) override { return Open(Json::object()); }
    bool start_array(std::size_t) override { return Open(Json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    // The parser reports a key only inside an open object, so levels_ is not empty here. The check
    // must come before the operator[] below, which creates the member and would make every key
    // look repeated.
    bool key(string_t& key) override {
        SLevel& level = levels_.back();
        if (level.value->contains(key)) {
            error_ = LineAndColumn(text_, KeyStart()) + ": duplicate key \"" + Quoted(key) +
                     "\" in " + level.place;
            return false;
        }
        // Creates the member as null and remembers its address; the next value, scalar or
        // container, is written there by Add. The key is moved from only afterwards, since
        // operator[] still needs it.
        slot_ = &(*level.value)[key];
        key_ = std::move(key);
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& fault) override {
        // 406 is the library's id for a number overflow, which it reports as an out_of_range
        // exception and not as a syntax error.
        if (fault.id == 406) {
            // The position is past the number; the message points at its first digit.
            const size_t start = position > lastToken.size() ? position - lastToken.size() : 0;
            error_ = LineAndColumn(text_, start) + ": the number " + Quoted(lastToken) +
                     " lies outside the range of a double";
        } else {
            // position counts the bytes read, the offending one included, so that byte's index is
            // one less. Zero is kept as it is, to avoid wrapping around.
            error_ = LineAndColumn(text_, position == 0 ? 0 : position - 1) + ": " +
                     Basic::PrintableText(ParseErrorText(fault.what()));
        }
        return false;
    }

private:
    struct SLevel {
        // Points into the tree under root_. It stays valid because only the innermost open
        // container receives values: an outer array cannot grow and move its elements before this
        // level is closed.
        Json* value;
        std::string place; ///< "objects[2].frames", "the file" for the whole document
    };

    /// Places value in the open array or object (or as the document); its address.
    template <class TValue> Json* Add(TValue&& value) {
        // With no level open the value is the whole document. Otherwise an array appends it, and
        // an object stores it in the slot that key() has just made.
        if (levels_.empty()) {
            root_ = Json(std::forward<TValue>(value));
            return &root_;
        }
        // Json(...) is written with parentheses further down because braces would wrap the value
        // in a one-element array.
        Json& open = *levels_.back().value;
        if (open.is_array()) {
            return &open.emplace_back(std::forward<TValue>(value));
        }
        *slot_ = Json(std::forward<TValue>(value));
        return slot_;
    }

    bool Open(Json container) {
        // Sixteen levels may be open at once; the bracket that would open a seventeenth is refused
        // before anything is stored. That bracket is the last byte consumed, hence the index one
        // below Consumed().
        if (levels_.size() >= kMaxDepth) {
            error_ = LineAndColumn(text_, Consumed() == 0 ? 0 : Consumed() - 1) +
                     ": nested deeper than " + std::to_string(kMaxDepth) +
                     " levels; an edits file needs 5";
            return false;
        }
        std::string place;
        if (!levels_.empty()) {
            const SLevel& outer = levels_.back();
            // The place is worked out before Add, while the size of the outer array is still the
            // index the new element will get. Going down one level at a time gives "the file",
            // "objects", "objects[2]", "objects[2].frames"; keys of the top object go without a
            // prefix.
            place = outer.value->is_array()
                        ? outer.place + "[" + std::to_string(outer.value->size()) + "]"
                        : (levels_.size() == 1 ? "" : outer.place + ".") + Quoted(key_);
        } else {
            place = "the file";
        }
        // Add copies or moves the empty container into the tree, so the level must hold the
        // address it returns and not that of the local object.
        Json* opened = Add(std::move(container));
        levels_.push_back({opened, std::move(place)});
        return true;
    }

    bool Close() {
        levels_.pop_back();
        return true;
    }

    size_t Consumed() const { return static_cast<size_t>(furthest_ - text_.data()); }

    /// The opening quote of the key just read: the parser stops right after its closing one.
    size_t KeyStart() const {
        // Consumed() is one past the closing quote. For an empty key, going back two lands on the
        // opening quote itself, which the loop returns at once.
        size_t at = Consumed();
        if (at < 2) {
            return 0;
        }
        at -= 2; // the last character inside the quotes
        while (at > 0) {
            if (text_[at] == '"') {
                // A quote with an odd number of backslashes before it is an escaped one and
                // belongs to the key. In "a\"b" the inner quote has one and is passed over; the
                // first quote has none and is the start.
                size_t backslashes = 0;
                while (backslashes < at && text_[at - 1 - backslashes] == '\\') {
                    ++backslashes;
                }
                if (backslashes % 2 == 0) {
                    return at;
                }
            }
            --at;
        }
        return 0;
    }

    const std::string& text_;
    const char* furthest_;
    Json root_;
    std::vector<SLevel> levels_;
    // Where the next value of the open object goes. Inner objects overwrite it, which does no
    // harm: the parser reports a new key before the outer object's next value.
    Json* slot_ = nullptr;
    // The last key read, needed by Open to name the place of a container.
    std::string key_;
    std::string error_;
};

/// A shape fault of the file at a place in it, such as "objects[2].flags".
struct SShapeError {
    std::string where;
    std::string what;
};

// The value as a signed 64-bit number, or nullopt for anything else, including a number written
// with a fraction or exponent such as 1.0.
std::optional<int64_t> Integer(const Json& value) {
    // Unsigned has to be tested first, because is_number_integer is true for it as well. Without
    // the limit below, 18446744073709551615 would convert to -1 and could pass a range check.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    return std::nullopt;
}

/// value as a whole number within [low, high]; throws a shape error otherwise.
int64_t IntegerIn(const Json& value, const std::string& where, int64_t low, int64_t high) {
    const std::optional<int64_t> number = Integer(value);
    if (!number || *number < low || *number > high) {
        throw SShapeError{where, "expected a whole number from " + std::to_string(low) + " to " +
                                     std::to_string(high)};
    }
    return *number;
}

// The limits are kept in 64 bits so that they can be handed to IntegerIn unchanged; 4294967295
// would not fit a signed 32-bit bound.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();

/// Refuses keys of object that are not among allowed: a misspelt key would be ignored
/// without a word otherwise.
void OnlyKeys(const Json& object, const std::string& where,
              std::initializer_list<const char*> allowed) {
    // object must be a JSON object, since key() throws on the iterators of other types; callers
    // check that first. Json sorts its keys, so of several unknown ones the first in sort order is
    // reported.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const char* key) { return it.key() == key; })) {
            throw SShapeError{where, "unknown key \"" + Quoted(it.key()) + "\""};
        }
    }
}

// Returns a reference into object, valid as long as the document is neither changed nor destroyed.
// The key only has to be there; checking the value's type is left to the caller.
const Json& Required(const Json& object, const std::string& where, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        throw SShapeError{where, std::string("\"") + key + "\" is missing"};
    }
    return *it;
}

uint32_t ColourOf(const Json& value, const std::string& where) {
    // The type test guards get<std::string>(), which would throw the library's own exception on a
    // number or null and lose the place of the fault.
    const std::optional<uint32_t> colour =
        value.is_string() ? ParseColourText(value.get<std::string>()) : std::nullopt;
    if (!colour) {
        throw SShapeError{where, "expected a colour \"#RRGGBB\""};
    }
    return *colour;
}

// Reads one frame entry on top of kDefaultFrame, so colours and alphas the entry leaves out keep
// their defaults. "image" is required, and so is the timing value: "target" for a jump, "delay"
// for everything else, stop and break included.
GfxBrin::SFrame ReadFrame(const Json& json, const std::string& where) {
    if (!json.is_object()) {
        throw SShapeError{where, "expected a frame entry (an object)"};
    }
    OnlyKeys(json, where,
             {"image", "delay", "target", "colour", "alpha", "specular", "specularAlpha"});
    GfxBrin::SFrame frame = GfxBrin::kDefaultFrame;
    const Json& image = Required(json, where, "image");
    if (image.is_string()) {
        const std::optional<int32_t> code = FrameCodeOfName(image.get<std::string>());
        if (!code) {
            throw SShapeError{where + ".image",
                              "expected an image index or \"stop\", \"jump\" or \"break\""};
        }
        frame.image = *code;
    } else {
        frame.image =
            static_cast<int32_t>(IntegerIn(image, where + ".image", kInt32Min, kInt32Max));
    }
    // Tested on the stored code and not on the word, so a jump written as its number needs a
    // "target" just as "jump" does.
    const bool jump = frame.image == GfxBrin::FRAME_JUMP;
    const char* timing = jump ? "target" : "delay";
    if (json.contains(jump ? "delay" : "target")) {
        throw SShapeError{where, jump ? "a jump entry has a \"target\", no \"delay\""
                                      : "only a jump entry has a \"target\""};
    }
    // A jump keeps its target in delay, the same field that holds the time of other entries.
    // CheckFrames reads it back from there.
    frame.delay = static_cast<int32_t>(
        IntegerIn(Required(json, where, timing), where + "." + timing, kInt32Min, kInt32Max));
    // Colour and alpha share one 32-bit value with alpha in the top byte. They are split so that
    // the file can give either one without disturbing the other.
    uint32_t colour = frame.diffuse & 0xFFFFFFu;
    uint32_t alpha = frame.diffuse >> 24;
    uint32_t specular = frame.specular & 0xFFFFFFu;
    uint32_t specularAlpha = frame.specular >> 24;
    // The contains test is needed because operator[] on a const Json must not be used with a
    // missing key.
    if (json.contains("colour")) {
        colour = ColourOf(json["colour"], where + ".colour");
    }
    if (json.contains("alpha")) {
        alpha = static_cast<uint32_t>(IntegerIn(json["alpha"], where + ".alpha", 0, 255));
    }
    if (json.contains("specular")) {
        specular = ColourOf(json["specular"], where + ".specular");
    }
    if (json.contains("specularAlpha")) {
        specularAlpha = static_cast<uint32_t>(
            IntegerIn(json["specularAlpha"], where + ".specularAlpha", 0, 255));
    }
    // Alpha 128 and colour 0xFF0000 make 0x80FF0000. The range check on alpha keeps it to one
    // byte; the colour must have its top byte clear, or it would mix into alpha.
    frame.diffuse = alpha << 24 | colour;
    frame.specular = specularAlpha << 24 | specular;
    return frame;
}

// Converts one entry of "objects". Handle and kind are required because they select the object;
// the other values stay nullopt when absent, which ApplyEdits takes as leave unchanged.
SObjectEdits ReadObject(const Json& json, const std::string& where) {
    if (!json.is_object()) {
        throw SShapeError{where, "expected an object's edits (an object)"};
    }
    OnlyKeys(json, where, {"handle", "kind", "flags", "origins", "frames"});
    SObjectEdits edits;
    edits.handle = static_cast<uint32_t>(
        IntegerIn(Required(json, where, "handle"), where + ".handle", 0, kUint32Max));
    const Json& kind = Required(json, where, "kind");
    // A value that is not a string compares unequal to both words, so it is refused here without a
    // separate type test.
    if (kind != "sprite" && kind != "animation") {
        throw SShapeError{where + ".kind", "expected \"sprite\" or \"animation\""};
    }
    edits.animation = kind == "animation";
    if (json.contains("flags")) {
        edits.flags =
            static_cast<uint32_t>(IntegerIn(json["flags"], where + ".flags", 0, kUint32Max));
    }
    if (json.contains("origins")) {
        const Json& origins = json["origins"];
        if (!origins.is_array()) {
            throw SShapeError{where + ".origins", "expected a list of origins"};
        }
        // Engages the optional even for an empty list, so "origins": [] is told apart from a
        // missing key.
        auto& list = edits.origins.emplace();
        for (size_t i = 0; i < origins.size(); ++i) {
            const std::string at = where + ".origins[" + std::to_string(i) + "]";
            const Json& origin = origins[i];
            if (origin.is_null()) {
                // An empty element keeps the later origins at their own image index.
                list.emplace_back();
                continue;
            }
            if (!origin.is_array() || origin.size() != 2) {
                throw SShapeError{at, "expected an origin [x, y] or null"};
            }
            list.emplace_back(std::pair{
                static_cast<int32_t>(IntegerIn(origin[0], at + "[0]", kInt32Min, kInt32Max)),
                static_cast<int32_t>(IntegerIn(origin[1], at + "[1]", kInt32Min, kInt32Max))});
        }
    }
    if (json.contains("frames")) {
        if (!edits.animation) {
            throw SShapeError{where + ".frames", "only an animation has a frame list"};
        }
        const Json& frames = json["frames"];
        if (!frames.is_array()) {
            throw SShapeError{where + ".frames", "expected a list of frame entries"};
        }
        // An empty list counts as given: "frames": [] empties the animation's frame list when
        // applied, while a missing key leaves it alone.
        auto& list = edits.frames.emplace();
        for (size_t i = 0; i < frames.size(); ++i) {
            list.push_back(ReadFrame(frames[i], where + ".frames[" + std::to_string(i) + "]"));
        }
    }
    return edits;
}

std::string HandleText(uint32_t handle) {
    return "handle " + std::to_string(handle);
}

// Builds a finding that carries the handle and, as its path, the edits file the entry came from.
// Callers add the frame and count where they apply.
SBuildFinding Finding(EFindingCode code, uint32_t handle, const std::string& text,
                      const Basic::CCharString& source) {
    SBuildFinding finding(code, Basic::CCharString(text.c_str()));
    finding.handle = handle;
    finding.path = source;
    return finding;
}

/// Sets the origins of edits in object; returns how many changed.
int64_t ApplyOrigins(const SObjectEdits& edits, GfxBrin::AGfxObject& object,
                     const Basic::CCharString& source, std::vector<SBuildFinding>& findings) {
    int64_t changed = 0;
    // edits.origins must be set; the caller checks it.
    const auto& origins = *edits.origins;
    const int32_t count = object.GetImageCount();
    const int64_t given = static_cast<int64_t>(origins.size());
    // Runs to the end of the shorter list. Images past the origins given keep theirs, and origins
    // past the image entries are reported together below.
    for (int32_t i = 0; i < count && i < given; ++i) {
        const auto& origin = origins[static_cast<size_t>(i)];
        if (!origin) {
            continue;
        }
        GfxBrin::CImage* image = object.GetImageAt(i);
        if (!image) {
            SBuildFinding finding =
                Finding(EFindingCode::EditsEntryUnknown, edits.handle,
                        HandleText(edits.handle) + ": image entry " + std::to_string(i) +
                            " holds no image; its origin was skipped",
                        source);
            finding.frame = i;
            findings.push_back(std::move(finding));
            continue;
        }
        // Compared before setting, so that the count returned covers real changes only and
        // applying the same file twice reports none the second time.
        if (image->GetOriginX() != origin->first || image->GetOriginY() != origin->second) {
            image->SetOrigin(origin->first, origin->second);
            ++changed;
        }
    }
    // One finding covers the whole surplus. With 3 image entries and 5 origins given, it names
    // entries 3 to 4, with frame 3 and count 2.
    if (given > count) {
        const std::string entries = given - count == 1 ? "image entry " + std::to_string(count)
                                                       : "image entries " + std::to_string(count) +
                                                             " to " + std::to_string(given - 1);
        SBuildFinding finding = Finding(
            EFindingCode::EditsEntryUnknown, edits.handle,
            HandleText(edits.handle) + ": " + entries + (given - count == 1 ? " lies" : " lie") +
                " past the object's " + std::to_string(count) + " image entries; skipped",
            source);
        finding.frame = count;
        finding.count = static_cast<uint64_t>(given - count);
        findings.push_back(std::move(finding));
    }
    return changed;
}

/// The frame entries a finding names one by one; the rest it counts.
constexpr size_t kNamedEntries = 5;

/// "entry 3", "entries 3, 5 and 9", "entries 3, 5, 9, 11, 12 and 40 more".
std::string EntriesText(const std::vector<size_t>& entries) {
    std::string text = entries.size() == 1 ? "entry " : "entries ";
    // Callers pass at least one entry. With 45 entries five are named and " and 40 more" follows.
    const size_t named = std::min(entries.size(), kNamedEntries);
    for (size_t i = 0; i < named; ++i) {
        if (i > 0) {
            // " and " goes before the last entry only if all are named; when the list is cut
            // short, commas remain and the count of the rest brings the "and".
            text += i + 1 == entries.size() ? " and " : ", ";
        }
        text += std::to_string(entries[i]);
    }
    if (entries.size() > named) {
        text += " and " + std::to_string(entries.size() - named) + " more";
    }
    return text;
}

/// Names, with one finding each, the frame entries of edits that show an image the object
/// does not have and the jumps to a position past the frame list.
void CheckFrames(const SObjectEdits& edits, int32_t imageCount, const Basic::CCharString& source,
                 std::vector<SBuildFinding>& findings) {
    const std::vector<GfxBrin::SFrame>& frames = *edits.frames;
    std::vector<size_t> images;
    std::vector<size_t> jumps;
    for (size_t i = 0; i < frames.size(); ++i) {
        const GfxBrin::SFrame& frame = frames[i];
        if (frame.image == GfxBrin::FRAME_JUMP) {
            // delay is the jump's target, counted from 0. In a list of 4 entries the targets 0 to
            // 3 are inside and 4 is not.
            if (frame.delay < 0 || static_cast<size_t>(frame.delay) >= frames.size()) {
                jumps.push_back(i);
            }
        } else if (frame.image != GfxBrin::FRAME_STOP && frame.image != GfxBrin::FRAME_BREAK &&
                   (frame.image < 0 || frame.image >= imageCount)) {
            images.push_back(i);
        }
    }
    // Makes one finding for a whole group of entries and shows the first as an example. The early
    // return on an empty group is what makes entries.front() below valid.
    const auto add = [&](EFindingCode code, const std::vector<size_t>& entries,
                         const std::string& what) {
        if (entries.empty()) {
            return;
        }
        const GfxBrin::SFrame& first = frames[entries.front()];
        const std::string example = code == EFindingCode::EditsJumpOutside
                                        ? "jumps to " + std::to_string(first.delay)
                                        : "shows image " + std::to_string(first.image);
        SBuildFinding finding = Finding(
            code, edits.handle,
            HandleText(edits.handle) + ": frame " + EntriesText(entries) + " " + what + " (entry " +
                std::to_string(entries.front()) + " " + example + "); applied as given",
            source);
        // The finding's frame is 32 bits wide, so a larger index is held at the greatest int32
        // value; count still tells how many entries are concerned.
        finding.frame = static_cast<int32_t>(std::min<size_t>(entries.front(), kInt32Max));
        finding.count = entries.size();
        findings.push_back(std::move(finding));
    };
    add(EFindingCode::EditsFrameImageOutside, images,
        std::string(images.size() == 1 ? "shows an image" : "show images") +
            " outside the animation's " + std::to_string(imageCount) + " image entries");
    add(EFindingCode::EditsJumpOutside, jumps,
        std::string(jumps.size() == 1 ? "jumps" : "jump") + " to a position outside the list's " +
            std::to_string(frames.size()) + " entries");
}

} // namespace

std::string EditsFileText(const CGfxBuilder& library) {
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (const GfxBrin::AGfxObject* object : ObjectsByHandle(library)) {
        // The null test must stay ahead of ObjectEdits, which puts the kind name into the JSON
        // without checking it.
        if (ObjectKindName(object->GetType()) != nullptr &&
            object->GetType() != GfxBrin::GFX_LARGEIMAGE) {
            objects.push_back(ObjectEdits(*object));
        }
    }
    return JsonFileText(nlohmann::ordered_json{{"version", kEditsVersion}, {"objects", objects}});
}

bool WriteEditsFile(const char* path, const CGfxBuilder& library, Basic::CCharString* reason) {
    // The whole text exists before the file is touched, so a failure while building it leaves the
    // file at path as it was.
    const std::string text = EditsFileText(library);
    return Basic::WriteFileSafely(path, text, reason);
}

bool ParseEdits(const std::string& text, SEdits& edits, std::string& error) {
    // The parser takes a NUL byte for the end of the text and would call a file of them
    // empty, or take what stands before one as the whole file.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) {
        error = LineAndColumn(text, nul) + ": a NUL byte; an edits file is JSON text, " +
                (nul == 0 ? "and this one is not text" : "which holds none");
        return false;
    }
    Json json;
    try {
        // First stage: syntax only. Faults found here carry a line and column, which are lost once
        // the text has become a document; the second stage names places by key and index instead.
        CEditsReader reader(text);
        if (!reader.Read(json, error)) {
            return false;
        }
    } catch (const Json::exception& e) {
        // The reader turns the parser's faults into refusals; this is what it did not foresee.
        error = "1:1: the file cannot be read as JSON (" + Basic::PrintableText(e.what()) + ")";
        return false;
    }
    try {
        if (!json.is_object()) {
            throw SShapeError{"the file", "expected an object with \"objects\""};
        }
        OnlyKeys(json, "the file", {"version", "objects"});
        if (json.contains("version")) {
            // With equal bounds this accepts exactly version 1; the returned number is not needed.
            // A file without "version" is accepted as well.
            IntegerIn(json["version"], "version", kEditsVersion, kEditsVersion);
        }
        const Json& objects = Required(json, "the file", "objects");
        if (!objects.is_array()) {
            throw SShapeError{"objects", "expected a list of objects"};
        }
        // Filled apart from edits and moved over at the end, so a fault in a later object leaves
        // the caller's edits untouched. On success the old content is replaced, not added to.
        SEdits read;
        for (size_t i = 0; i < objects.size(); ++i) {
            read.objects.push_back(ReadObject(objects[i], "objects[" + std::to_string(i) + "]"));
        }
        edits = std::move(read);
        return true;
    } catch (const SShapeError& shape) {
        error = shape.where + ": " + shape.what;
        return false;
    } catch (const Json::exception& e) {
        // Catches type errors thrown by the library itself, for a value that the checks above did
        // not turn into an SShapeError.
        error = "the file: a value of an unexpected type (" + Basic::PrintableText(e.what()) + ")";
        return false;
    }
}

bool ReadEditsFile(const char* path, SEdits& edits, std::string& error) {
    // A FIFO would block the open, a directory open on some systems and read as nothing.
    std::error_code failed;
    const std::filesystem::path file = Basic::FsPath(path); // wide on Windows
    // The overloads with an error code report failure through it instead of throwing. Links are
    // followed, so a link to a regular file is accepted.
    if (!std::filesystem::is_regular_file(file, failed)) {
        error = std::string(path) + ": " +
                (std::filesystem::exists(file, failed) ? "not a regular file" : "no such file");
        return false;
    }
    const auto TooLarge = [path, &error](uint64_t size) {
        error = std::string(path) + ": " + std::to_string(size) +
                " bytes, more than the 64 MiB an edits file may hold; nothing of it was read";
    };
    // Judged before reading: the parsed document takes many times the file's size.
    const uintmax_t size = std::filesystem::file_size(file, failed);
    // file_size returns the largest possible value on failure, so without the !failed test an
    // unreadable size would be reported as too large. In that case the check on the opened stream
    // decides. Exactly 64 MiB is still allowed.
    if (!failed && size > kMaxEditsFileBytes) {
        TooLarge(size);
        return false;
    }
    // Binary mode keeps the bytes as they are, so the size agrees with what is read and line ends
    // are not converted.
    Basic::CFileStream stream(path, "rb");
    if (!stream.IsOpen()) {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    const int64_t opened = stream.GetSize();
    if (opened >= 0 && static_cast<uint64_t>(opened) > kMaxEditsFileBytes) {
        TooLarge(static_cast<uint64_t>(opened)); // grown since it was judged
        return false;
    }
    // A negative size means it could not be found out. It is raised to 0 here because converting
    // it to size_t would ask for an enormous string; the next line then treats it as a failed
    // read.
    std::string text(static_cast<size_t>(std::max<int64_t>(opened, 0)), '\0');
    // An empty file is not read at all but still goes to ParseEdits, which refuses it because
    // empty text is not JSON.
    const bool read = opened >= 0 && (text.empty() || stream.Read(text.data(), text.size()));
    stream.Close();
    if (!read) {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    if (!ParseEdits(text, edits, error)) {
        // Gives "path:line:column: ..." for a syntax fault and "path:objects[2].flags: ..." for a
        // misfit.
        error = std::string(path) + ":" + error;
        return false;
    }
    return true;
}

SEditsResult ApplyEdits(const SEdits& edits, CGfxBuilder& library,
                        const Basic::CCharString& source) {
    // The objects of each handle and kind, in the library's order (the order of its file
    // and of an exported edits file).
    std::map<std::pair<uint32_t, bool>, std::vector<GfxBrin::AGfxObject*>> byKey;
    // Holds every object whatever its type, and the first one for each handle because emplace does
    // not replace. It serves only to tell an unknown handle from one of another kind.
    std::unordered_map<uint32_t, const GfxBrin::AGfxObject*> anyOfHandle;
    for (const auto& object : library.GetObjects()) {
        const auto handle = static_cast<uint32_t>(object->GetHandle());
        anyOfHandle.emplace(handle, object.get());
        if (GfxBrin::IsAnimationType(object->GetType())) {
            byKey[{handle, true}].push_back(object.get());
        } else if (GfxBrin::IsSpriteType(object->GetType())) {
            byKey[{handle, false}].push_back(object.get());
        }
    }
    std::map<std::pair<uint32_t, bool>, size_t> seen;
    SEditsResult result;
    // For entries that are dropped whole, so that the finding and the skipped count cannot drift
    // apart.
    const auto skip = [&result](SBuildFinding finding) {
        result.findings.push_back(std::move(finding));
        ++result.skipped;
    };
    for (size_t entry = 0; entry < edits.objects.size(); ++entry) {
        const SObjectEdits& objectEdits = edits.objects[entry];
        const std::pair key{objectEdits.handle, objectEdits.animation};
        // The number of earlier entries with this handle and kind, starting at 0. With two sprites
        // of handle 7, the first two entries go to them in turn, and the third gets 2, which the
        // next test reports as a duplicate.
        const size_t occurrence = seen[key]++;
        const auto found = byKey.find(key);
        const char* kindText = objectEdits.animation ? "animation" : "sprite";
        // This test also bounds the index used further down to pick the object, so it must come
        // before it.
        if (found != byKey.end() && occurrence >= found->second.size()) {
            const size_t have = found->second.size();
            skip(Finding(EFindingCode::EditsEntryDuplicate, objectEdits.handle,
                         HandleText(objectEdits.handle) + ": duplicate entry objects[" +
                             std::to_string(entry) + "] for the " + kindText +
                             "; the library has " +
                             (have == 1 ? std::string("one ") + kindText
                                        : std::to_string(have) + " " + kindText + "s") +
                             " of this handle, given by the earlier " +
                             (have == 1 ? "entry" : "entries") + "; skipped",
                         source));
            continue;
        }
        if (found == byKey.end()) {
            const auto other = anyOfHandle.find(objectEdits.handle);
            if (other == anyOfHandle.end()) {
                skip(Finding(EFindingCode::EditsHandleUnknown, objectEdits.handle,
                             HandleText(objectEdits.handle) +
                                 ": no object of the library has it; its edits were skipped",
                             source));
                continue;
            }
            // The name can be null for a type that has none; the message then says "another
            // object".
            const char* kind = ObjectKindName(other->second->GetType());
            skip(Finding(EFindingCode::EditsKindMismatch, objectEdits.handle,
                         HandleText(objectEdits.handle) + ": the edits are for " +
                             (objectEdits.animation ? "an animation" : "a sprite") +
                             ", the library holds " +
                             (kind ? std::string("a ") + kind : "another object") +
                             "; its edits were skipped",
                         source));
            continue;
        }
        GfxBrin::AGfxObject& object = *found->second[occurrence];
        if (objectEdits.flags && *objectEdits.flags != object.GetFlags()) {
            object.SetFlags(*objectEdits.flags);
            ++result.valuesChanged;
        }
        if (objectEdits.origins) {
            // Each finding ApplyOrigins adds stands for something skipped, so the growth of the
            // list is added to skipped. Several surplus origins in one finding count once.
            const size_t before = result.findings.size();
            result.valuesChanged += ApplyOrigins(objectEdits, object, source, result.findings);
            result.skipped += result.findings.size() - before;
        }
        // Null for an object that is not a CAnimation; frames are then not applied.
        auto* animated = dynamic_cast<GfxBrin::CAnimation*>(&object);
        if (objectEdits.frames && animated) {
            // The format holds any index and target, and a player stops at one it cannot
            // follow; applied as the file gives them, but named.
            CheckFrames(objectEdits, object.GetImageCount(), source, result.findings);
            // The list is compared and replaced as a whole, so it counts as one changed value
            // however many entries differ. The findings of CheckFrames are not added to skipped,
            // since those entries are applied.
            if (animated->GetFrames() != *objectEdits.frames) {
                animated->SetFrames(*objectEdits.frames);
                ++result.valuesChanged;
            }
        }
    }
    return result;
}

} // namespace EditorBrin
