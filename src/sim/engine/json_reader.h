#pragma once

// JSON read by the shape it must have, while it is parsed: each value goes straight where it
// belongs, or is refused with its path, and a value of a key the shape does not know is skipped
// without being kept. What reading costs is then bounded by what the shape keeps, never by the
// document's nesting, the size of what it skips or the length of its lists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/engine/int128.h"
#include "sim/engine/tally.h"

namespace quindaro::sim::shaped {

// A document that is not JSON, or not of the shape read: the path of the value and what is
// wrong with it, or the parser's complaint.
struct ShapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A value that is neither an object nor an array, as the parser gives it.
struct Scalar {
  enum class Kind { Null, Boolean, Signed, Unsigned, Float, Text };
  Kind kind = Kind::Null;
  std::int64_t signedValue = 0;
  std::uint64_t unsignedValue = 0;
  std::string_view text;  // a string's text, or a fraction's or a too large number's digits
};

class Reader;

// How one value is read. Each kind of value a shape holds is a node; the reader hands it what
// the parser finds there, and a node refuses whatever it does not take.
class Node {
 public:
  virtual ~Node() = default;
  // What the node takes, for messages: "a whole number of at least 0", "an object".
  virtual std::string shape() const = 0;
  virtual void scalar(Reader& reader, const Scalar& value);
  // An object (or an array, when `object` is false) begins here.
  virtual void begin(Reader& reader, bool object);
  // In an object: the node that reads the member's value, or nullptr to skip it.
  virtual Node* member(Reader& reader, const std::string& key);
  // In an array: the node that reads the element numbered `index` (from 0).
  virtual Node* element(Reader& reader, std::size_t index);
  // The object or the array has ended.
  virtual void end(Reader& reader);
};

// The path of the value being read, and refusals that name it.
class Reader {
 public:
  // "counts.batches.sums[3]", or "the document" at the top.
  virtual std::string path() const = 0;
  [[noreturn]] void refuse(const std::string& what) const;

 protected:
  ~Reader() = default;
};

// Reads `text` into `root`. Nesting deeper than `deepest` arrays and objects is refused as
// soon as it is seen, in skipped values too, so that skipping costs nothing either.
void read(std::string_view text, Node& root, std::size_t deepest);

// Entries (histogram keys, list elements) that the nodes sharing it may still keep.
class Budget {
 public:
  explicit Budget(std::uint64_t most) : most_(most) {}
  // One more entry; refused once `most` have been taken.
  void take(const Reader& reader);

 private:
  std::uint64_t most_;
  std::uint64_t taken_ = 0;
};

// A whole number of at least 0.
class Count final : public Node {
 public:
  std::uint64_t* into = nullptr;
  std::string shape() const override { return "a whole number of at least 0"; }
  void scalar(Reader& reader, const Scalar& value) override;
};

// A whole number that fits 64 bits with its sign.
class Integer final : public Node {
 public:
  std::int64_t* into = nullptr;
  std::string shape() const override { return "a whole number"; }
  void scalar(Reader& reader, const Scalar& value) override;
};

// A 128-bit whole number, written as a decimal string.
class Wide final : public Node {
 public:
  Int128* into = nullptr;
  std::string shape() const override { return "a decimal string"; }
  void scalar(Reader& reader, const Scalar& value) override;
};

// A string, handed to `take` (which may refuse it).
class Text final : public Node {
 public:
  explicit Text(std::function<void(Reader&, std::string_view)> take) : take_(std::move(take)) {}
  std::string shape() const override { return "a text"; }
  void scalar(Reader& reader, const Scalar& value) override;

 private:
  std::function<void(Reader&, std::string_view)> take_;
};

// An object of named members, each read by its node; a member named twice is refused, and so
// is one missing unless optional. Members of other names are skipped. `done` runs at its end.
class Fields final : public Node {
 public:
  struct Field {
    const char* name;
    Node* node;
    bool optional = false;
  };
  Fields(std::initializer_list<Field> fields, std::function<void(Reader&)> done = {});
  std::string shape() const override { return "an object"; }
  void begin(Reader& reader, bool object) override;
  Node* member(Reader& reader, const std::string& key) override;
  void end(Reader& reader) override;
  // Whether the member was in the last object read.
  bool has(std::string_view name) const;

 private:
  std::vector<Field> fields_;
  std::vector<bool> seen_;
  std::function<void(Reader&)> done_;
};

// An array of at most `most` elements (exactly `most` when `exact`), the node of each given by
// `element` (which may refuse it); `done` runs at its end.
class List final : public Node {
 public:
  List(std::size_t most, bool exact, std::function<Node&(Reader&, std::size_t)> element,
       std::function<void(Reader&)> done = {});
  std::string shape() const override { return "a list"; }
  void begin(Reader& reader, bool object) override;
  Node* element(Reader& reader, std::size_t index) override;
  void end(Reader& reader) override;

 private:
  std::size_t most_;
  bool exact_;
  std::function<Node&(Reader&, std::size_t)> element_;
  std::function<void(Reader&)> done_;
  std::size_t count_ = 0;
};

// An object from integer keys, in their shortest decimal form, to counts of at least 1 (the
// writer never lists what it did not see): each key is one entry of the budget.
class Counts final : public Node {
 public:
  explicit Counts(Budget& budget) : budget_(budget), value_(*this) {}
  Histogram* into = nullptr;
  std::string shape() const override { return "an object"; }
  void begin(Reader& reader, bool object) override;
  Node* member(Reader& reader, const std::string& key) override;

 private:
  class Value final : public Node {
   public:
    explicit Value(Counts& owner) : owner_(owner) {}
    std::string shape() const override { return "a whole number of at least 1"; }
    void scalar(Reader& reader, const Scalar& value) override;

   private:
    Counts& owner_;
  };
  Budget& budget_;
  Value value_;
  std::int64_t key_ = 0;
};

}  // namespace quindaro::sim::shaped
