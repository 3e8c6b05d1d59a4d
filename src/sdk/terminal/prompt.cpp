/*
 * Prompt routes a destination either to a single-value loop or to a numbered-choice loop. The
 * single-value loop checks the destination, asks with a hint of the current value, and converts
 * the trimmed answer into the pointed-to variable. The choice loop stores the chosen text into a
 * string. Both loops ask again after a rejection, with a translated retry text, unless NoLoop
 * returns the verdict. readAnswer alone writes the question, reads the line and echoes piped
 * answers.
 */
#include "sdk/terminal/prompt.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "base/inert.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "sdk/i18n/shared_i18n.h"
#include "sdk/terminal/colors.h"

namespace terminal {

namespace {

// The names of the Destination alternatives, in their order.
constexpr std::string_view kKindNames[] = {"bool",
                                           "signed char",
                                           "short",
                                           "int",
                                           "long",
                                           "long long",
                                           "unsigned char",
                                           "unsigned short",
                                           "unsigned int",
                                           "unsigned long",
                                           "unsigned long long",
                                           "float",
                                           "double",
                                           "std::string",
                                           "terminal::Slot"};
// kKindNames is indexed by Destination::index(), so reordering an alternative needs the same
// change here; the assertion catches only a count mismatch.
static_assert(std::size(kKindNames) == std::variant_size_v<Destination>);

std::string kindName(const Destination& dest) {
  return std::string(kKindNames[dest.index()]);
}

// Base-10, up to 64 bits, with an optional sign.
std::optional<long long> parseSigned(std::string_view s) {
  return base::ParseInteger(s);
}

// Base-10, up to 64 bits, without a sign.
std::optional<unsigned long long> parseUnsigned(std::string_view s) {
  unsigned long long v = 0;
  // For an unsigned type from_chars takes no sign and reports overflow as an error, so "-1" and
  // "18446744073709551616" are both refused, as is "12abc" by the end check.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parseFloat(std::string_view s) {
  // from_chars takes no leading '+', so one is stripped here; "+-1" is refused, since from_chars
  // would accept the '-' left behind.
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') return std::nullopt;
  }
  double v = 0;
  // The default general format takes decimal and exponent forms as well as inf and nan; a value
  // beyond double's range is an error, so "1e400" is not a float.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

base::Err convertInto(const std::string& answer, Slot& slot);

template <class T>
base::Err convertInto(const std::string& answer, T& dest) {
  if constexpr (std::is_same_v<T, bool>) {
    // Case is ignored, so "Y", "Yes" and "NO" are accepted; any other word is ErrNotYesNo.
    std::string word = strs::ToLower(answer);
    if (word == "y" || word == "yes") {
      dest = true;
    } else if (word == "n" || word == "no") {
      dest = false;
    } else {
      return ErrNotYesNo();
    }
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    std::optional<long long> v = parseSigned(answer);
    if (!v) return ErrNotNumber();
    dest = static_cast<T>(*v);
  } else if constexpr (std::is_integral_v<T>) {
    std::optional<unsigned long long> v = parseUnsigned(answer);
    if (!v) return ErrNotNumber();
    dest = static_cast<T>(*v);
  } else if constexpr (std::is_floating_point_v<T>) {
    std::optional<double> v = parseFloat(answer);
    if (!v) return ErrNotFloat();
    // Too large for a float becomes infinity rather than undefined.
    if (std::is_same_v<T, float> && std::isfinite(*v) && std::fabs(*v) > std::numeric_limits<float>::max()) {
      // For "1e39" the double is finite but above float's largest value, so a float gets +infinity
      // and "-1e39" gets -infinity.
      dest = *v > 0 ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
    } else {
      dest = static_cast<T>(*v);
    }
  } else {
    static_assert(std::is_same_v<T, std::string>);
    dest = answer;
  }
  return {};
}

base::Err convertInto(const std::string& answer, Slot& slot) {
  // The answer goes into a fresh value of the held kind, which is assigned only on success, so a
  // rejected answer leaves the slot's old value and kind as they were.
  std::optional<Slot> next;
  base::Err err = std::visit(
      [&](const auto& held) -> base::Err {
        using H = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<H, std::monostate>) {
          return base::NewError("Unable to set value of unknown type 'std::monostate'");
        } else {
          H fresh{};
          base::Err e = convertInto(answer, fresh);
          if (!e) next.emplace(std::in_place_type<H>, std::move(fresh));
          return e;
        }
      },
      slot);
  if (next) slot = std::move(*next);
  return err;
}

template <class T>
std::string showValue(const T& v) {
  // Character types are widened so the hint shows a number, e.g. 65.
  if constexpr (std::is_same_v<T, signed char>) {
    return fmt::format("{}", static_cast<int>(v));
  } else if constexpr (std::is_same_v<T, unsigned char>) {
    return fmt::format("{}", static_cast<unsigned>(v));
  } else {
    return fmt::format("{}", v);
  }
}

std::string withHint(const std::string& message, bool required, const Slot& slot);

template <class T>
std::string withHint(const std::string& message, bool required, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    // A required bool shows no default; otherwise the capital letter marks the current value, e.g.
    // true gives " [Y/n]".
    if (required) return message + " [y/n]";
    return message + (value ? " [Y/n]" : " [y/N]");
  } else {
    if (required) return message;
    return fmt::format("{} ({})", message, showValue(value));
  }
}

std::string withHint(const std::string& message, bool required, const Slot& slot) {
  return std::visit(
      [&](const auto& held) {
        using H = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<H, std::monostate>) {
          return message;
        } else {
          return withHint(message, required, held);
        }
      },
      slot);
}

// Why the destination cannot take an answer, or nothing.
base::Err checkDestination(const Destination& dest) {
  // Every pointer alternative is checked for null, and a Slot also for holding a value, so later
  // steps can dereference without checking again.
  return std::visit(
      [](auto* p) -> base::Err {
        if (p == nullptr) return base::NewError("invalid destination: nil");
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(p)>, Slot>) {
          if (std::holds_alternative<std::monostate>(*p)) {
            return base::NewError("invalid destination: pointer to an interface holding no value");
          }
        }
        return {};
      },
      dest);
}

std::string retryText(const base::Err& verdict) {
  // Known verdicts are matched by identity and get a translated retry text; any other error, such
  // as one from ValidateFunc, is shown by its own message.
  if (verdict.Is(ErrEmptyInput())) return sdki18n::SharedTranslate("Please enter value.");
  if (verdict.Is(ErrNotNumber())) return sdki18n::SharedTranslate("Please enter a valid number.");
  if (verdict.Is(ErrNotFloat())) return sdki18n::SharedTranslate("Please enter a valid floating number.");
  if (verdict.Is(ErrNotYesNo())) return sdki18n::SharedTranslate("Please enter 'y', 'n', 'yes' or 'no'.");
  return verdict.Message();
}

base::Err readFailure(const base::Err& err) {
  // A read failure, including ReadLine's "EOF", gets a translated prefix and ends the prompt even
  // without NoLoop, so a closed input cannot loop forever.
  return base::NewError(sdki18n::SharedTranslate("Could not read from input: ") + err.Message());
}

}  // namespace

const base::Err& ErrEmptyInput() {
  static const base::Err e = base::NewError("input is empty");
  return e;
}
const base::Err& ErrNotNumber() {
  static const base::Err e = base::NewError("input is not a number");
  return e;
}
const base::Err& ErrNotFloat() {
  static const base::Err e = base::NewError("input is not a floating point number");
  return e;
}
const base::Err& ErrNotYesNo() {
  static const base::Err e = base::NewError("input must be 'y', 'n', 'yes' or 'no'");
  return e;
}
const base::Err& ErrOutOfRange() {
  static const base::Err e = base::NewError("input is out of range");
  return e;
}

Prompt::Prompt(std::string message, std::vector<std::string> choices, PromptOptions options, Input& reader,
               std::ostream& writer)
    : message_(std::move(message)),
      choices_(std::move(choices)),
      options_(std::move(options)),
      reader_(reader),
      writer_(writer) {}

// Without choices any destination kind goes on; with choices only a non-null std::string* does,
// and the error names the kind, e.g. "Pick (unsupported destination type: int)".
base::Err Prompt::resolve(Destination dest) {
  if (choices_.empty()) return resolveSingle(dest);
  auto* text = std::get_if<std::string*>(&dest);
  if (text == nullptr) {
    return base::NewError(fmt::format("{} (unsupported destination type: {})", message_, kindName(dest)));
  }
  if (*text == nullptr) return base::NewError(fmt::format("{} (invalid destination: nil)", message_));
  return resolveChoice(**text);
}

base::Err Prompt::resolveSingle(Destination dest) {
  if (base::Err e = checkDestination(dest))
    return base::NewError(fmt::format("{} ({})", message_, e.Message()));
  // The hint is built once from the value held before asking and reused on every retry.
  const std::string question = singleQuestion(dest);
  for (;;) {
    base::Result<std::string> answer = readAnswer(question);
    if (!answer.ok()) return readFailure(answer.error());
    base::Err verdict = judge(answer.value(), dest);
    // An accepted answer, including an empty optional one, returns no error; a rejection returns
    // only with NoLoop, otherwise the retry text is written and the question asked again.
    if (!verdict || options_.NoLoop) return verdict;
    writer_ << FailureColor(retryText(verdict)) + "\n";
  }
}

std::string Prompt::singleQuestion(const Destination& dest) const {
  if (options_.HideDefault) return message_;
  return std::visit([&](auto* p) { return withHint(message_, options_.Required, *p); }, dest);
}

base::Err Prompt::judge(const std::string& answer, const Destination& dest) const {
  // An empty optional answer keeps the destination's value and skips both ValidateFunc and
  // conversion.
  if (answer.empty()) return options_.Required ? ErrEmptyInput() : base::Err();
  // ValidateFunc runs before conversion, so its error keeps the value from being stored.
  if (options_.ValidateFunc) {
    if (base::Err e = options_.ValidateFunc(answer)) return e;
  }
  return std::visit([&](auto* p) { return convertInto(answer, *p); }, dest);
}

base::Err Prompt::resolveChoice(std::string& dest) {
  std::string question = message_;
  for (size_t i = 0; i < choices_.size(); ++i) question += fmt::format("\n{}. {}", i + 1, choices_[i]);
  question += sdki18n::SharedTranslate("\nEnter a number");
  // A current text equal to a choice shows that choice's number, e.g. "(2)" for the second; the
  // first equal choice wins, and with no match the parentheses are empty.
  if (!options_.HideDefault && !options_.Required) {
    std::string current;
    for (size_t i = 0; i < choices_.size(); ++i) {
      if (choices_[i] == dest) {
        current = std::to_string(i + 1);
        break;
      }
    }
    question += " (" + current + ")";
  }

  const std::string retry = FailureColor(sdki18n::SharedTranslate(
      "Please enter a number between 1 to {{.Count}}.", {{"Count", std::to_string(choices_.size())}}));
  for (;;) {
    base::Result<std::string> answer = readAnswer(question);
    if (!answer.ok()) return readFailure(answer.error());
    base::Err verdict;
    if (answer.value().empty()) {
      if (!options_.Required) return {};
      verdict = ErrEmptyInput();
    } else if (std::optional<long long> n = parseSigned(answer.value()); !n) {
      verdict = ErrNotNumber();
    } else if (*n < 1 || static_cast<unsigned long long>(*n) > choices_.size()) {
      verdict = ErrOutOfRange();
    } else {
      dest = choices_[static_cast<size_t>(*n - 1)];
      return {};
    }
    if (options_.NoLoop) return verdict;
    // Every rejection here gets the same range message, even an empty or non-numeric answer.
    writer_ << retry + "\n";
  }
}

base::Result<std::string> Prompt::readAnswer(const std::string& question) {
  writer_ << question + PromptColor(">") + " ";
  const bool console = reader_.IsConsole();
  if (options_.HideInput) {
    // A console reads with echo off; from a pipe or file the line is read normally and, unlike a
    // visible answer, is not echoed afterwards.
    base::Result<std::string> line = console ? reader_.ReadHiddenLine() : ReadLine(reader_);
    // The line feed typed by the user was not echoed either.
    writer_ << "\n";
    if (!line.ok()) return line;
    return strs::TrimSpace(line.value());
  }
  base::Result<std::string> line = ReadLine(reader_);
  if (!line.ok()) return line;
  std::string answer = strs::TrimSpace(line.value());
  // A console has shown the answer as it was typed; piped answers are
  // echoed so that the transcript reads like a conversation.
  if (!console) writer_ << inert::OneLine(answer) + "\n";
  return answer;
}

}  // namespace terminal
