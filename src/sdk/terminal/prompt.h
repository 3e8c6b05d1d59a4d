// Questions asked at the terminal. A Prompt writes its question, reads one
// line and stores the answer into a typed destination, asking again after a
// rejected answer unless told not to. The destination's kind is checked at
// compile time; a Slot takes a value whose kind is only known at run time.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/error.h"
#include "sdk/terminal/input.h"

namespace terminal {

struct PromptOptions {
  bool Required = false;     // an empty answer is rejected
  bool HideInput = false;    // the answer is read without echo
  bool HideDefault = false;  // the hint with the current value is not shown
  bool NoLoop = false;       // a rejected answer ends the prompt with the error
  // An extra check of a non-empty answer to a single-value prompt.
  std::function<base::Err(const std::string& answer)> ValidateFunc;
};

// The verdicts on a rejected answer, created once and compared by identity
// (base::Err::Is).
const base::Err& ErrEmptyInput();
const base::Err& ErrNotNumber();
const base::Err& ErrNotFloat();
const base::Err& ErrNotYesNo();
const base::Err& ErrOutOfRange();

// A destination whose kind is decided at run time: an answer replaces the
// held value by one of the same kind. An empty slot cannot be resolved.
using Slot =
    std::variant<std::monostate, bool, signed char, short, int, long, long long, unsigned char,
                 unsigned short, unsigned int, unsigned long, unsigned long long, float, double, std::string>;

// Every variable an answer can be stored into.
using Destination =
    std::variant<bool*, signed char*, short*, int*, long*, long long*, unsigned char*, unsigned short*,
                 unsigned int*, unsigned long*, unsigned long long*, float*, double*, std::string*, Slot*>;

namespace detail {
template <class T, class V>
inline constexpr bool isAlternative = false;
template <class T, class... U>
inline constexpr bool isAlternative<T, std::variant<U...>> = (std::is_same_v<T, U> || ...);
}  // namespace detail

template <class T>
concept PromptDestination = detail::isAlternative<T*, Destination>;

class Prompt {
 public:
  Prompt(std::string message, std::vector<std::string> choices, PromptOptions options, Input& reader,
         std::ostream& writer);

  // Asks the question and stores the answer into `dest`. With choices, the
  // destination must be a std::string, which receives the chosen text.
  // Returns the reason when the destination cannot take an answer (before
  // anything is read), when reading fails, or, with NoLoop, the verdict on a
  // rejected answer.
  template <PromptDestination T>
  base::Err Resolve(T& dest) {
    return resolve(Destination(&dest));
  }
  // As above; a null pointer is refused with an error.
  template <PromptDestination T>
  base::Err Resolve(T* dest) {
    return resolve(Destination(dest));
  }

 private:
  base::Err resolve(Destination dest);
  base::Err resolveSingle(Destination dest);
  base::Err resolveChoice(std::string& dest);
  std::string singleQuestion(const Destination& dest) const;
  base::Err judge(const std::string& answer, const Destination& dest) const;
  base::Result<std::string> readAnswer(const std::string& question);

  std::string message_;
  std::vector<std::string> choices_;
  PromptOptions options_;
  Input& reader_;
  std::ostream& writer_;
};

}  // namespace terminal
