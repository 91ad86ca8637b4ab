// Typed properties of components.
//
// A component's public state is either a pair of member functions (`Left()` / `SetLeft`) or a
// `Property<T>` member that reads like its value and tells the component when an assignment
// changes it, so a peer (an on-screen front end) hears of every change. `Strings` is the same
// for lists of texts (`Items`).
//
// Each class registers its properties for reflection in one table, one line a property, the
// name written once:
//
//   YZ_PROPS(Edit, WinControl,
//            YZ_ACCESSOR(ReadOnly),          // bool ReadOnly() const / SetReadOnly(bool)
//            YZ_FIELD(MaxLength),            // Property<int> MaxLength
//            YZ_READONLY(SelText),           // std::string SelText() const
//            YZ_PROP_AS(Color, GetColor, SetColor, ColorCodec))
//
// The text form of a value comes from its type's codec: whole numbers, booleans ("True" /
// "False"), texts, enumerations (the names EnumNames<E> lists), component references (the
// component's name, read-only), lists of texts (one a line); colours and short cuts, which
// share an integer type, name their codec.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace yz::ui {

class Component;

// Reflection entry: a property's name and its text accessors.
struct PropDef {
  const char* name;
  std::string (*get)(const Component&);
  void (*set)(Component&, std::string_view);  // null: read-only
};
using PropList = std::vector<const PropDef*>;

// Text conversions used by reflection.
std::string BoolText(bool v);
bool ParseBool(std::string_view text);  // "True"/"False"/"1"/"0", any case; else ConvertError
int ParseInt(std::string_view text);    // ConvertError naming the text
// The index of `text` among `names` (case-insensitive); ConvertError naming `what` otherwise.
int ParseName(std::string_view text, const char* const* names, int count, const char* what);

namespace detail {
// Tells the component that a property changed (defined with Component).
void NotifyChanged(Component* owner, const char* name);
}  // namespace detail

// A property value held in a component. Reading gives the value; assigning a different value
// stores it and tells the owner.
template <class T>
class Property {
 public:
  Property(Component* owner, const char* name, T value = T{}) : owner_(owner), name_(name), value_(std::move(value)) {}
  Property(const Property&) = delete;
  Property& operator=(const Property& other) { return *this = other.value_; }
  Property& operator=(T v) {
    if (!(value_ == v)) {
      value_ = std::move(v);
      detail::NotifyChanged(owner_, name_);
    }
    return *this;
  }
  operator const T&() const { return value_; }
  // A text property also reads as a view (for functions taking std::string_view).
  operator std::string_view() const
    requires std::is_same_v<T, std::string>
  {
    return value_;
  }
  const T& operator()() const { return value_; }
  friend bool operator==(const Property& a, const T& b) { return a.value_ == b; }
  friend bool operator==(const Property& a, const Property& b) { return a.value_ == b.value_; }
  const T& get() const { return value_; }
  // Members of the value (a text's size, a referenced component's name).
  auto operator->() const {
    if constexpr (std::is_pointer_v<T>) return value_;
    else return &value_;
  }
  const char* Name() const { return name_; }
  // Flag and counter updates of whole-number properties.
  template <class U>
  Property& operator|=(const U& u)
    requires std::is_integral_v<T>
  {
    return *this = static_cast<T>(value_ | u);
  }
  template <class U>
  Property& operator&=(const U& u)
    requires std::is_integral_v<T>
  {
    return *this = static_cast<T>(value_ & u);
  }
  template <class U>
  Property& operator+=(const U& u)
    requires std::is_arithmetic_v<T>
  {
    return *this = static_cast<T>(value_ + u);
  }

 private:
  Component* owner_;
  const char* name_;
  T value_;
};

// A list of texts held in a component; every change tells the owner.
class Strings {
 public:
  Strings(Component* owner, const char* name) : owner_(owner), name_(name) {}
  Strings(const Strings&) = delete;
  Strings& operator=(const Strings& other) { return *this = other.items_; }
  Strings& operator=(std::vector<std::string> v);
  Strings& operator=(std::initializer_list<std::string> v) { return *this = std::vector<std::string>(v); }

  const std::vector<std::string>& get() const { return items_; }
  operator const std::vector<std::string>&() const { return items_; }
  size_t size() const { return items_.size(); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  const std::string& operator[](size_t i) const { return items_[i]; }
  const std::string& at(size_t i) const { return items_.at(i); }
  const std::string& front() const { return items_.front(); }
  const std::string& back() const { return items_.back(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  // The index of the first item equal to `s`, or -1.
  int IndexOf(std::string_view s) const;

  void push_back(std::string s);
  void insert(size_t index, std::string s);
  void erase(size_t index);
  void set(size_t index, std::string s);
  void clear();
  // The items one a line, and back.
  std::string Text() const;
  void SetText(std::string_view text);

 private:
  void Changed();
  Component* owner_;
  const char* name_;
  std::vector<std::string> items_;
};

// ---- codecs: a value's text and back

// Enumerations list their names in declaration order:
//   template <> struct EnumNames<Align> { static constexpr const char* names[] = {"alNone", ...}; };
template <class E>
struct EnumNames;

template <class T, class Enable = void>
struct PropCodec;

// One character, as its UTF-8 text (empty for none).
template <>
struct PropCodec<char32_t> {
  static std::string Text(char32_t v);
  static char32_t Parse(std::string_view v);
};

template <>
struct PropCodec<int> {
  static std::string Text(int v) { return std::to_string(v); }
  static int Parse(std::string_view v) { return ParseInt(v); }
};
template <>
struct PropCodec<bool> {
  static std::string Text(bool v) { return BoolText(v); }
  static bool Parse(std::string_view v) { return ParseBool(v); }
};
template <>
struct PropCodec<std::string> {
  static std::string Text(const std::string& v) { return v; }
  static std::string Parse(std::string_view v) { return std::string(v); }
};
template <>
struct PropCodec<Strings> {
  static std::string Text(const Strings& v) { return v.Text(); }
  static std::vector<std::string> Parse(std::string_view v);
};
template <class E>
struct PropCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string Text(E v) {
    auto i = static_cast<size_t>(v);
    return i < std::size(EnumNames<E>::names) ? EnumNames<E>::names[i] : std::to_string(i);
  }
  static E Parse(std::string_view v) {
    return static_cast<E>(ParseName(v, EnumNames<E>::names, static_cast<int>(std::size(EnumNames<E>::names)),
                                    EnumNames<E>::what));
  }
};
// A referenced component reads as its name; it is set in code, not by text.
template <class T>
struct PropCodec<T*, std::enable_if_t<std::is_class_v<T>>> {
  static std::string Text(const T* v);
  static constexpr bool kReadOnly = true;
};
// Colours: "clRed" or "$00BBGGRR" (see component.h); short cuts: "Ctrl+S".
struct ColorCodec {
  static std::string Text(std::uint32_t v);
  static std::uint32_t Parse(std::string_view v);
};
struct ShortCutCodec {
  static std::string Text(std::uint32_t v);
  static std::uint32_t Parse(std::string_view v);
};

namespace detail {
template <class M>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
  using Class = C;
  using Value = V;
};
template <class F>
struct GetterOf;
template <class C, class R>
struct GetterOf<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cv_t<std::remove_reference_t<R>>;
};
template <class T>
struct Unwrap {
  using type = T;
};
template <class T>
struct Unwrap<Property<T>> {
  using type = T;
};
template <class Codec, class = void>
struct ReadOnlyCodec : std::false_type {};
template <class Codec>
struct ReadOnlyCodec<Codec, std::void_t<decltype(Codec::kReadOnly)>> : std::bool_constant<Codec::kReadOnly> {};
}  // namespace detail

// A property of class C held in a member (a Property<T>, a Strings or a plain value).
template <class C, auto M,
          class Codec = PropCodec<typename detail::Unwrap<typename detail::MemberOf<decltype(M)>::Value>::type>>
PropDef FieldProp(const char* name) {
  PropDef d{name, [](const Component& c) -> std::string { return Codec::Text(static_cast<const C&>(c).*M); },
            nullptr};
  if constexpr (!detail::ReadOnlyCodec<Codec>::value)
    d.set = [](Component& c, std::string_view v) { static_cast<C&>(c).*M = Codec::Parse(v); };
  return d;
}

// A property of class C read by a const member function and, unless `S` is null, written by a
// setter.
template <class C, auto G, auto S = nullptr, class Codec = PropCodec<typename detail::GetterOf<decltype(G)>::Value>>
PropDef AccessorProp(const char* name) {
  PropDef d{name, [](const Component& c) -> std::string { return Codec::Text((static_cast<const C&>(c).*G)()); },
            nullptr};
  if constexpr (!std::is_same_v<decltype(S), std::nullptr_t>)
    d.set = [](Component& c, std::string_view v) { (static_cast<C&>(c).*S)(Codec::Parse(v)); };
  return d;
}

}  // namespace yz::ui

// Registration of a class's properties (see the top of this file). Inside the list, `Self`
// is the class.
#define YZ_PROPS(T, Base, ...)                     \
  void T::DescribeProps(::yz::ui::PropList& out) const { \
    Base::DescribeProps(out);                      \
    using Self = T;                                \
    static const ::yz::ui::PropDef props[] = {__VA_ARGS__}; \
    for (auto& p : props) out.push_back(&p);       \
  }
// The names of an enumeration's values, in declaration order, and what the enumeration is
// (for the message on a wrong name). Used at namespace yz::ui scope.
#define YZ_ENUM_NAMES(E, What, ...)                       \
  template <>                                             \
  struct EnumNames<E> {                                   \
    static constexpr const char* what = What;             \
    static constexpr const char* names[] = {__VA_ARGS__}; \
  };
#define YZ_FIELD(name) ::yz::ui::FieldProp<Self, &Self::name>(#name)
#define YZ_FIELD_AS(name, codec) ::yz::ui::FieldProp<Self, &Self::name, codec>(#name)
#define YZ_ACCESSOR(name) ::yz::ui::AccessorProp<Self, &Self::name, &Self::Set##name>(#name)
#define YZ_READONLY(name) ::yz::ui::AccessorProp<Self, &Self::name>(#name)
#define YZ_READONLY_AS(name, codec) ::yz::ui::AccessorProp<Self, &Self::name, nullptr, codec>(#name)
// Accessors named otherwise (`GetColor`): the getter and setter (or nullptr), optionally a codec.
#define YZ_PROP(name, getter, setter) ::yz::ui::AccessorProp<Self, &Self::getter, &Self::setter>(#name)
#define YZ_PROP_AS(name, getter, setter, codec) ::yz::ui::AccessorProp<Self, &Self::getter, &Self::setter, codec>(#name)
#define YZ_GETTER(name, getter) ::yz::ui::AccessorProp<Self, &Self::getter>(#name)
#define YZ_GETTER_AS(name, getter, codec) ::yz::ui::AccessorProp<Self, &Self::getter, nullptr, codec>(#name)
// A property whose text accessors are written out: `c` is the component, `v` the new text.
#define YZ_CUSTOM(name, getExpr, setStmt)                                                          \
  ::yz::ui::PropDef {                                                                              \
    name, [](const ::yz::ui::Component& cc) -> std::string { auto& c = static_cast<const Self&>(cc); return getExpr; }, \
        [](::yz::ui::Component& cc, std::string_view v) { auto& c = static_cast<Self&>(cc); setStmt; } \
  }
#define YZ_CUSTOM_READONLY(name, getExpr)                                                           \
  ::yz::ui::PropDef {                                                                              \
    name, [](const ::yz::ui::Component& cc) -> std::string { auto& c = static_cast<const Self&>(cc); return getExpr; }, \
        nullptr                                                                                    \
  }
