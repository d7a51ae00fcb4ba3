/*
 * Checks JSON text against a tree of nodes while it is being parsed, so no document tree is built
 * and values go straight to where the nodes point. The parser's events arrive at Parse, which
 * keeps a stack of open objects and arrays and asks the innermost node which child takes the next
 * value. A null child means that value and all inside it is skipped. Nodes refuse what does not
 * fit by throwing a ShapeError that starts with the current path. Targets may already be partly
 * filled when that happens.
 */
#include "sim/engine/json_reader.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "sim/engine/quote.h"

namespace quindaro::sim::shaped {

namespace {

using nlohmann::json;

// nlohmann's message without its "[json.exception.parse_error.101] " tag, and with the text
// it quotes (what it last read), which may be any part of the file, cut short and escaped.
std::string parseErrorText(const nlohmann::detail::exception& e) {
  std::string_view what = e.what();
  if (const std::size_t tag = what.find("] ");
      !what.empty() && what[0] == '[' && tag != what.npos) {
    what.remove_prefix(tag + 2);
  }
  // With no quote both searches give npos, and with a single quote both give its position, so
  // either way there is no quoted part to cut out.
  const std::size_t first = what.find('\'');
  const std::size_t last = what.rfind('\'');
  if (first == last) return escaped(what, 200);
  return escaped(what.substr(0, first), 200) + inQuotes(what.substr(first + 1, last - first - 1)) +
         escaped(what.substr(last + 1), 200);
}

Scalar of(Scalar::Kind kind) {
  Scalar s;
  s.kind = kind;
  return s;
}

// The parser's events, each handed to the node of the value it belongs to. The frames are the
// objects and arrays open around the value; a frame without a node is being skipped.
class Parse final : public Reader, public nlohmann::json_sax<json> {
 public:
  Parse(Node& root, std::size_t deepest) : root_(&root), deepest_(deepest) {}

  // Builds text such as runs[3].seed from the outermost frame inwards. It stops at the first frame
  // that is not named, so a refusal made between two members points at the container and not at
  // the member before.
  std::string path() const override {
    std::string p;
    for (const Frame& f : frames_) {
      if (!f.named) break;
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of a literal + a temporary.
      if (f.object) {
        if (!p.empty()) p += '.';
        p += escaped(f.key);
      } else {
        p += '[';
        // next() has already counted the element being read, so the fourth element, with count 4,
        // prints as [3].
        p += std::to_string(f.count - 1);
        p += ']';
      }
    }
    return p.empty() ? "the document" : p;
  }

  bool null() override { return scalar(Scalar{}); }
  bool boolean(bool) override { return scalar(of(Scalar::Kind::Boolean)); }
  bool number_integer(number_integer_t value) override {
    Scalar s = of(Scalar::Kind::Signed);
    s.signedValue = value;
    return scalar(s);
  }
  bool number_unsigned(number_unsigned_t value) override {
    Scalar s = of(Scalar::Kind::Unsigned);
    s.unsignedValue = value;
    return scalar(s);
  }
  // Integers that do not fit 64 bits arrive here too, so the integer nodes see them as Float and
  // refuse them. The text is kept and the rounded number dropped.
  bool number_float(number_float_t, const string_t& text) override {
    Scalar s = of(Scalar::Kind::Float);
    s.text = text;
    return scalar(s);
  }
  bool string(string_t& value) override {
    Scalar s = of(Scalar::Kind::Text);
    s.text = value;
    return scalar(s);
  }
  bool binary(binary_t&) override { return scalar(Scalar{}); }  // only in binary formats

  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& key) override {
    Frame& f = frames_.back();
    // Cleared while the node looks the key up, so that a refusal of the key itself is reported
    // against the object. The lookup must also come before the key is moved into the frame.
    f.named = false;
    pending_ = f.node ? f.node->member(*this, key) : nullptr;
    f.key = std::move(key);
    f.named = true;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // A number too large for any type (1e400) is JSON, but no number a results file holds.
    constexpr int kNumberOverflow = 406;
    throw ShapeError(std::string(e.id == kNumberOverflow ? "not a results document ("
                                                         : "not a JSON document (") +
                     parseErrorText(e) + ")");
  }

 private:
  // One open object or array. Skipped ones get a frame as well, with a null node, so that begins
  // and ends stay paired and their contents are skipped in turn.
  struct Frame {
    Node* node;
    bool object;
    bool named = false;  // key or count names the value being read in it
    std::string key;
    std::size_t count = 0;  // elements begun
  };

  // The node of the value that begins now.
  Node* next() {
    // Hands out the root once, for the outermost value, which has no frame around it.
    if (frames_.empty()) return std::exchange(root_, nullptr);
    Frame& f = frames_.back();
    if (f.object) return pending_;
    f.named = false;
    Node* node = f.node ? f.node->element(*this, f.count) : nullptr;
    ++f.count;
    f.named = true;
    return node;
  }
  bool scalar(const Scalar& value) {
    if (Node* node = next()) node->scalar(*this, value);
    return true;
  }
  bool open(bool object) {
    // Checked before any node is asked, and skipped containers count too. With a limit of 2, [[1]]
    // is read and a third bracket throws.
    if (frames_.size() == deepest_) {
      throw ShapeError("the document: nests deeper than " + std::to_string(deepest_) +
                       " levels, which no results file does");
    }
    Node* node = next();
    if (node) node->begin(*this, object);
    // Pushed only after begin(), so a refusal there gives the path by which the parent knows this
    // value.
    frames_.push_back(Frame{node, object, false, {}, 0});
    return true;
  }
  bool close() {
    Frame& f = frames_.back();
    // The last member is finished, so what end() refuses, such as a missing key, is about the
    // container as a whole. The frame is popped afterwards because path() still needs it.
    f.named = false;
    if (f.node) f.node->end(*this);
    frames_.pop_back();
    return true;
  }

  Node* root_;
  std::size_t deepest_;
  std::vector<Frame> frames_;
  Node* pending_ = nullptr;
};

std::string article(const std::string& shape) { return "is not " + shape; }

}  // namespace

// Always throws, and the callers rely on that: they go on to use the value without a return after
// the refusal.
void Reader::refuse(const std::string& what) const { throw ShapeError(path() + ": " + what); }

// The defaults refuse every value and skip every member and element, so a node overrides only the
// events of the shape it accepts.
void Node::scalar(Reader& reader, const Scalar&) { reader.refuse(article(shape())); }
void Node::begin(Reader& reader, bool) { reader.refuse(article(shape())); }
Node* Node::member(Reader&, const std::string&) { return nullptr; }
Node* Node::element(Reader&, std::size_t) { return nullptr; }
void Node::end(Reader&) {}

void read(std::string_view text, Node& root, std::size_t deepest) {
  Parse parse(root, deepest);
  // The result needs no check, since each handler either returns true or throws, parse errors
  // included.
  json::sax_parse(text.begin(), text.end(), &parse);
}

void Budget::take(const Reader& reader) {
  // With a limit of 3, three calls pass and the fourth is refused. The count is never reset here,
  // so it runs across all the nodes sharing the budget.
  if (taken_ == most_) {
    reader.refuse("takes the file past " + std::to_string(most_) +
                  " entries in all, which no results file comes near");
  }
  ++taken_;
}

void Count::scalar(Reader& reader, const Scalar& value) {
  // The parser reports whole numbers without a minus sign as Unsigned, so 5 passes while -5 and
  // 5.0 are refused.
  if (value.kind != Scalar::Kind::Unsigned) reader.refuse(article(shape()));
  *into = value.unsignedValue;
}

void Integer::scalar(Reader& reader, const Scalar& value) {
  if (value.kind == Scalar::Kind::Signed) {
    *into = value.signedValue;
  } else if (value.kind == Scalar::Kind::Unsigned) {
    // 9223372036854775807 is the largest value let through; one more would not fit the signed
    // type.
    if (value.unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) reader.refuse("is too large");
    *into = static_cast<std::int64_t>(value.unsignedValue);
  } else {
    reader.refuse(article(shape()));
  }
}

void Wide::scalar(Reader& reader, const Scalar& value) {
  // Taken as a string because a JSON number beyond 64 bits would reach the node only as a Float.
  if (value.kind != Scalar::Kind::Text) reader.refuse(article(shape()));
  const auto wide = int128FromText(value.text);
  if (!wide) reader.refuse("is not a 128-bit whole number");
  *into = *wide;
}

void Text::scalar(Reader& reader, const Scalar& value) {
  if (value.kind != Scalar::Kind::Text) reader.refuse(article(shape()));
  take_(reader, value.text);
}

Fields::Fields(std::initializer_list<Field> fields, std::function<void(Reader&)> done)
    : fields_(fields), seen_(fields_.size()), done_(std::move(done)) {}

void Fields::begin(Reader& reader, bool object) {
  if (!object) reader.refuse(article(shape()));
  // Forgets the keys of the previous object, so one node can read many objects in turn, as when a
  // list returns it for each element.
  seen_.assign(fields_.size(), false);
}

Node* Fields::member(Reader& reader, const std::string& key) {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (key != fields_[i].name) continue;
    // The writer never repeats a key; a reader would have to pick one of the two.
    if (seen_[i]) reader.refuse("repeats the key " + inQuotes(key));
    seen_[i] = true;
    return fields_[i].node;
  }
  // A key not in the table is no error: its value is skipped, however deep.
  return nullptr;
}

void Fields::end(Reader& reader) {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (!seen_[i] && !fields_[i].optional) {
      reader.refuse(std::string("has no \"") + fields_[i].name + "\"");
    }
  }
  // Runs once all required keys are known to be present, and while the object is still open, so
  // its own refusals carry the right path.
  if (done_) done_(reader);
}

// Tells about the object begun last, and is false as well for a name that is not in the table.
bool Fields::has(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == name) return seen_[i];
  }
  return false;
}

List::List(std::size_t most, bool exact, std::function<Node&(Reader&, std::size_t)> element,
           std::function<void(Reader&)> done)
    : most_(most), exact_(exact), element_(std::move(element)), done_(std::move(done)) {}

void List::begin(Reader& reader, bool object) {
  if (object) reader.refuse(article(shape()));
  count_ = 0;
}

Node* List::element(Reader& reader, std::size_t index) {
  // Indexes start at 0, so with a limit of 2 the third element, index 2, is refused before it is
  // read. For an exact list this catches too many and end() catches too few.
  if (index == most_) {
    reader.refuse("has more than " + std::to_string(most_) + " entries" +
                  (exact_ ? "" : ", which no results file has"));
  }
  ++count_;
  return &element_(reader, index);
}

void List::end(Reader& reader) {
  if (exact_ && count_ != most_) {
    reader.refuse("has " + std::to_string(count_) + " entries, not " + std::to_string(most_));
  }
  if (done_) done_(reader);
}

void Counts::begin(Reader& reader, bool object) {
  if (!object) reader.refuse(article(shape()));
  into->clear();
}

Node* Counts::member(Reader& reader, const std::string& key) {
  const char* end = key.data() + key.size();
  // Leaves the key in key_ until its value arrives. The checks below turn away 12x, where parsing
  // stops early, numbers out of range, and 007, which reads as 7 but is not spelled so.
  const auto parsed = std::from_chars(key.data(), end, key_);
  // Only the shortest decimal form, so no two spellings can name one key.
  if (parsed.ec != std::errc() || parsed.ptr != end || std::to_string(key_) != key) {
    reader.refuse("has a key " + inQuotes(key) + " that is not a whole number");
  }
  // Finds a repeat because the earlier key went into the map with its value before this key was
  // read.
  if (into->count(key_) != 0) reader.refuse("repeats the key " + inQuotes(key));
  budget_.take(reader);
  return &value_;
}

void Counts::Value::scalar(Reader& reader, const Scalar& value) {
  // Zero is refused, so a key that is in the map always has a positive count.
  if (value.kind != Scalar::Kind::Unsigned || value.unsignedValue == 0) {
    reader.refuse(article(shape()));
  }
  // The writer lists keys in order, so each goes in at the end.
  owner_.into->emplace_hint(owner_.into->end(), owner_.key_, value.unsignedValue);
}

}  // namespace quindaro::sim::shaped
