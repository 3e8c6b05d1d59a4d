/*
 * Exercises Prompt end to end against a FakeInput and an ostringstream: each test builds a prompt
 * through the fixture's ask helper, resolves it into a destination of some kind, and compares the
 * stored value, the returned base::Err and the whole transcript written to out. A Resolve whose
 * Err is false succeeded; a true one carries the failure. Colours are off and no translator is
 * installed unless a test sets them, and TearDown undoes both, so a case may change them freely.
 */
#include "sdk/terminal/prompt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>

#include "base/strings.h"
#include "sdk/i18n/shared_i18n.h"
#include "sdk/terminal/colors.h"
#include "support/fake_input.h"

namespace {

using terminal::Prompt;
using terminal::PromptOptions;
using terminal::Slot;
using testsupport::FakeInput;

// The destination kinds are checked when the code is compiled.
static_assert(terminal::PromptDestination<bool>);
static_assert(terminal::PromptDestination<std::int8_t>);
static_assert(terminal::PromptDestination<std::uint64_t>);
static_assert(terminal::PromptDestination<std::size_t>);
static_assert(terminal::PromptDestination<float>);
static_assert(terminal::PromptDestination<std::string>);
static_assert(terminal::PromptDestination<Slot>);
// char is refused even though std::int8_t is accepted, since the two are distinct types to the
// compiler.
static_assert(!terminal::PromptDestination<char>);
// A const destination is refused because Resolve must store into it.
static_assert(!terminal::PromptDestination<const int>);
static_assert(!terminal::PromptDestination<std::vector<std::string>>);

// Resolves into a variable of kind T that starts at `start`.
template <class T>
std::function<base::Err(Prompt&)> into(T start) {
  return [start](Prompt& p) {
    T v = start;
    return p.Resolve(v);
  };
}

// Resolves into a variable of kind T that starts at `start`; true when that
// succeeds and stores `want`.
template <class T>
std::function<bool(Prompt&)> stores(T start, T want) {
  // Resolve returns a false Err on success, so the negation turns success into true before the
  // stored value is compared.
  return [start, want](Prompt& p) {
    T v = start;
    return !p.Resolve(v) && v == want;
  };
}

// Each helper returns options with exactly one flag changed from its default, so a case's name
// says which behaviour it tests.
PromptOptions noLoop() {
  PromptOptions o;
  o.NoLoop = true;
  return o;
}
PromptOptions defaults() {
  return PromptOptions();
}

PromptOptions required() {
  PromptOptions o;
  o.Required = true;
  return o;
}
PromptOptions hideDefault() {
  PromptOptions o;
  o.HideDefault = true;
  return o;
}
PromptOptions hideInput() {
  PromptOptions o;
  o.HideInput = true;
  return o;
}

class PromptTest : public ::testing::Test {
 protected:
  // Turns colours off so transcripts hold plain text and can be compared byte for byte.
  void SetUp() override { terminal::SetColorsEnabledForTest(false); }
  void TearDown() override {
    terminal::ResetColorsForTest();
    // Removes any translator a test installed, so messages are English in the next test.
    sdki18n::SetSharedTranslate(nullptr);
  }

  // Every prompt writes to the fixture's out, so tests read the transcript from there; choices and
  // options are moved into the Prompt.
  Prompt ask(FakeInput& in, const std::string& message, PromptOptions o = {},
             std::vector<std::string> choices = {}) {
    return Prompt(message, std::move(choices), std::move(o), in, out);
  }

  std::ostringstream out;
};

// An empty answer keeps the starting value, and the capital letter in the hint marks it: a true
// start shows " [Y/n]", a false one " [y/N]".
TEST_F(PromptTest, YesNoAnswersInEveryCase) {
  struct Case {
    std::string input;
    bool start;
    bool want;
  } cases[] = {
      {"y\n", false, true},   {"Y\n", false, true},  {"yes\n", false, true}, {"YES\n", false, true},
      {"yEs\n", false, true}, {"n\n", true, false},  {"N\n", true, false},   {"no\n", true, false},
      {"No\n", true, false},  {"NO\n", true, false}, {"\n", false, false},   {"\n", true, true},
  };
  for (const auto& c : cases) {
    FakeInput in(c.input);
    // Clears the transcript left by the previous case.
    out.str("");
    bool answer = c.start;
    EXPECT_FALSE(ask(in, "Sure?").Resolve(answer)) << c.input;
    EXPECT_EQ(answer, c.want) << c.input;
    std::string hint = c.start ? " [Y/n]" : " [y/N]";
    // Because FakeInput here is not a console, the prompt echoes the trimmed answer itself, e.g.
    // "Sure? [y/N]> yes\n".
    EXPECT_EQ(out.str(), "Sure?" + hint + "> " + strs::TrimSpace(c.input) + "\n") << c.input;
  }
}

// Booleans show their default inside brackets, every other kind inside parentheses; Required drops
// the default for text and capitalises neither letter for booleans, and HideDefault drops the hint
// entirely.
TEST_F(PromptTest, QuestionShowsTheCurrentValueUnlessTold) {
  struct Case {
    const char* name;
    PromptOptions options;
    std::function<base::Err(Prompt&)> resolve;
    std::string question;
  } cases[] = {
      {"bool false", defaults(), into<bool>(false), "Q [y/N]> "},
      {"bool true", defaults(), into<bool>(true), "Q [Y/n]> "},
      {"bool required", required(), into<bool>(true), "Q [y/n]> "},
      {"bool hidden default", hideDefault(), into<bool>(true), "Q> "},
      {"int", defaults(), into<int>(-5), "Q (-5)> "},
      {"int8", defaults(), into<std::int8_t>(7), "Q (7)> "},
      {"double", defaults(), into<double>(1.5), "Q (1.5)> "},
      {"empty text", defaults(), into<std::string>({}), "Q ()> "},
      {"text required", required(), into<std::string>("x"), "Q> "},
      {"slot with int", defaults(), into<Slot>(42), "Q (42)> "},
      {"slot with bool", defaults(), into<Slot>(true), "Q [Y/n]> "},
  };
  for (auto& c : cases) {
    FakeInput in("");  // ends at once: only the question is written
    out.str("");
    Prompt p = ask(in, "Q", c.options);
    // The input is empty, so Resolve fails with a read error after writing the question; the true
    // Err is what the check expects.
    EXPECT_TRUE(c.resolve(p)) << c.name;
    EXPECT_EQ(out.str(), c.question) << c.name;
  }
}

// Each answer is parsed into the destination's own kind: integer limits are reached exactly, a
// float too large to hold becomes infinity rather than being rejected, text is trimmed, and a Slot
// is parsed as the kind it already holds, so a bool Slot reads "no" as false.
TEST_F(PromptTest, AnswerIsConvertedToTheDestinationKind) {
  struct Case {
    std::string input;
    std::function<bool(Prompt&)> resolvesTo;  // resolves and checks the stored value
  } cases[] = {
      {"-42", stores<int>(0, -42)},
      {"+7", stores<long>(0, 7)},
      {"9223372036854775807", stores<std::int64_t>(0, INT64_MAX)},
      {"18446744073709551615", stores<std::uint64_t>(0, UINT64_MAX)},
      {"200", stores<unsigned char>(0, 200)},
      {"1.5", stores<float>(0, 1.5f)},
      {"-2.25e3", stores<double>(0, -2250.0)},
      {"1e300", stores<float>(0, std::numeric_limits<float>::infinity())},
      {"  two words\t", stores<std::string>("", "two words")},
      {"12", stores<Slot>(0, Slot(12))},
      {"2.5", stores<Slot>(0.0, Slot(2.5))},
      {"abc", stores<Slot>(std::string("old"), Slot(std::string("abc")))},
      {"no", stores<Slot>(true, Slot(false))},
  };
  for (auto& c : cases) {
    FakeInput in(c.input + "\n");
    Prompt p = ask(in, "Q");
    EXPECT_TRUE(c.resolvesTo(p)) << c.input;
  }
}

// A rejected answer writes one retry line and then the full question again; too large a number and
// a negative number for an unsigned destination get the same retry line as text that is not a
// number, and a validator's own error message is used as the retry line.
TEST_F(PromptTest, RejectedAnswerShowsTheRetryLineAndAsksAgain) {
  auto validate = [](const std::string& a) {
    return a == "bad" ? base::NewError("must not be bad") : base::Err();
  };
  PromptOptions validating;
  validating.ValidateFunc = validate;
  struct Case {
    const char* name;
    PromptOptions options;
    std::string input;
    std::function<base::Err(Prompt&)> resolve;
    std::string transcript;
  } cases[] = {
      {"yes/no", defaults(), "maybe\nyes\n", into<bool>(false),
       "Q [y/N]> maybe\nPlease enter 'y', 'n', 'yes' or 'no'.\nQ [y/N]> yes\n"},
      {"number", defaults(), "abc\n5\n", into<int>(1),
       "Q (1)> abc\nPlease enter a valid number.\nQ (1)> 5\n"},
      {"number too large", defaults(), "99999999999999999999\n5\n", into<int>(1),
       "Q (1)> 99999999999999999999\nPlease enter a valid number.\nQ (1)> 5\n"},
      {"negative unsigned", defaults(), "-1\n5\n", into<unsigned>(1),
       "Q (1)> -1\nPlease enter a valid number.\nQ (1)> 5\n"},
      {"floating", defaults(), "x\n5\n", into<double>(1),
       "Q (1)> x\nPlease enter a valid floating number.\nQ (1)> 5\n"},
      {"empty but required", required(), "\nok\n", into<std::string>({}),
       "Q> \nPlease enter value.\nQ> ok\n"},
      {"validation", validating, "bad\ngood\n", into<std::string>({}),
       "Q ()> bad\nmust not be bad\nQ ()> good\n"},
  };
  for (auto& c : cases) {
    FakeInput in(c.input);
    out.str("");
    Prompt p = ask(in, "Q", c.options);
    EXPECT_FALSE(c.resolve(p)) << c.name;
    EXPECT_EQ(out.str(), c.transcript) << c.name;
  }
}

// With NoLoop the first rejected answer ends the prompt, returning one of the shared verdict
// errors instead of writing a retry line.
TEST_F(PromptTest, NoLoopReturnsTheVerdictWithItsEnglishText) {
  // A translator is installed to show that the verdicts stay untranslated.
  sdki18n::SetSharedTranslate(
      [](std::string_view id, const base::TemplateData&) { return "T:" + std::string(id); });
  PromptOptions requiredNoLoop = required();
  requiredNoLoop.NoLoop = true;
  struct Case {
    PromptOptions options;
    std::vector<std::string> choices;
    std::string input;
    std::function<base::Err(Prompt&)> resolve;
    // Held by reference so Is can compare the returned error with the very object the verdict
    // function hands out.
    const base::Err& verdict;
    std::string text;
  } cases[] = {
      {noLoop(),
       {},
       "maybe\n",
       into<bool>(false),
       terminal::ErrNotYesNo(),
       "input must be 'y', 'n', 'yes' or 'no'"},
      {noLoop(), {}, "x\n", into<int>(0), terminal::ErrNotNumber(), "input is not a number"},
      {noLoop(), {}, "x\n", into<float>(0), terminal::ErrNotFloat(), "input is not a floating point number"},
      {requiredNoLoop, {}, "\n", into<std::string>({}), terminal::ErrEmptyInput(), "input is empty"},
      {noLoop(),
       {"a", "b"},
       "3\n",
       into<std::string>({}),
       terminal::ErrOutOfRange(),
       "input is out of range"},
      {noLoop(), {"a", "b"}, "x\n", into<std::string>({}), terminal::ErrNotNumber(), "input is not a number"},
      {requiredNoLoop, {"a", "b"}, "\n", into<std::string>({}), terminal::ErrEmptyInput(), "input is empty"},
  };
  for (auto& c : cases) {
    // The extra "next" line lets the consumption check prove that only the rejected line was read.
    FakeInput in(c.input + "next\n");
    out.str("");
    Prompt p = ask(in, "Q", c.options, c.choices);
    base::Err err = c.resolve(p);
    EXPECT_TRUE(err.Is(c.verdict)) << c.text;
    EXPECT_EQ(err.Message(), c.text);
    // Consumed counts bytes, so it equals the answer line's length only if nothing after the first
    // line feed was read.
    EXPECT_EQ(in.Consumed(), c.input.size()) << c.text;  // one line only
    // No translated retry line may appear, showing that NoLoop writes no retry text at all.
    EXPECT_EQ(out.str().find("T:Please"), std::string::npos) << c.text;
  }
}

// Choices are numbered from 1 and the question, list included, is written again after every
// rejection; zero, a number past the end and a non-number all get the same range message, here
// naming 3.
TEST_F(PromptTest, ChoicePromptRejectsUntilANumberInRange) {
  FakeInput in("0\n4\nx\n2\n");
  std::string chosen;
  EXPECT_FALSE(ask(in, "Pick one", {}, {"red", "green", "blue"}).Resolve(chosen));
  EXPECT_EQ(chosen, "green");
  const std::string question = "Pick one\n1. red\n2. green\n3. blue\nEnter a number ()> ";
  const std::string retry = "Please enter a number between 1 to 3.\n";
  EXPECT_EQ(out.str(), question + "0\n" + retry + question + "4\n" + retry + question + "x\n" + retry +
                           question + "2\n");
}

// The hint is the 1-based position of the current value among the choices, so "blue" shows " (2)";
// a value not in the list shows " ()", and HideDefault or Required shows nothing.
TEST_F(PromptTest, ChoicePromptHintAndEmptyAnswer) {
  struct Case {
    PromptOptions options;
    std::string start;
    std::string hint;
  } cases[] = {
      {defaults(), "blue", " (2)"},
      {defaults(), "other", " ()"},
      {hideDefault(), "blue", ""},
      {required(), "blue", ""},
  };
  for (auto& c : cases) {
    FakeInput in("\n");
    out.str("");
    std::string chosen = c.start;
    base::Err err = ask(in, "Pick", c.options, {"red", "blue"}).Resolve(chosen);
    // Only the part before the prompt sign is compared, so the echoed answer and any retry line
    // are ignored.
    EXPECT_EQ(out.str().substr(0, out.str().find('>')), "Pick\n1. red\n2. blue\nEnter a number" + c.hint);
    // A required prompt rejects the empty answer, so its error and stored value are not checked.
    if (!c.options.Required) {
      EXPECT_FALSE(err);
      EXPECT_EQ(chosen, c.start);  // an empty answer keeps the value
    }
  }
}

// A destination that cannot be filled is refused before anything is read or written: the error
// message is only the question plus the reason in parentheses, Consumed stays 0 and out stays
// empty. A choice prompt needs plain string storage, so a bool and a Slot holding a string are
// both refused there.
TEST_F(PromptTest, UnusableDestinationIsRefusedBeforeReading) {
  struct Case {
    std::vector<std::string> choices;
    std::function<base::Err(Prompt&)> resolve;
    std::string text;
  } cases[] = {
      {{}, into<Slot>({}), "Q (invalid destination: pointer to an interface holding no value)"},
      {{}, [](Prompt& p) { return p.Resolve(static_cast<bool*>(nullptr)); }, "Q (invalid destination: nil)"},
      {{"a"},
       [](Prompt& p) { return p.Resolve(static_cast<std::string*>(nullptr)); },
       "Q (invalid destination: nil)"},
      {{"a"}, into<bool>(false), "Q (unsupported destination type: bool)"},
      {{"a"}, into<Slot>(std::string()), "Q (unsupported destination type: terminal::Slot)"},
  };
  for (auto& c : cases) {
    FakeInput in("1\n");
    out.str("");
    Prompt p = ask(in, "Q", {}, c.choices);
    EXPECT_EQ(c.resolve(p).Message(), c.text);
    EXPECT_EQ(in.Consumed(), 0u) << c.text;
    EXPECT_EQ(out.str(), "") << c.text;
  }
}

// When the input ends or fails, the prompt returns an error naming the cause and leaves the
// destination untouched; a final line with no line feed is not taken as an answer, and a rejected
// answer followed by the end also ends in EOF.
TEST_F(PromptTest, FailedReadEndsThePrompt) {
  struct Case {
    std::string input;
    const char* readError;  // null: the input simply ends
    std::string text;
  } cases[] = {
      {"", nullptr, "Could not read from input: EOF"},
      {"y", nullptr, "Could not read from input: EOF"},  // a line without its line feed is dropped
      {"maybe\n", nullptr, "Could not read from input: EOF"},
      {"", "Input/output error", "Could not read from input: Input/output error"},
  };
  for (auto& c : cases) {
    FakeInput in(c.input);
    // FailAtEnd makes the read past the last byte fail with the given text instead of reporting
    // EOF.
    if (c.readError) in.FailAtEnd(c.readError);
    bool answer = false;
    EXPECT_EQ(ask(in, "Sure?").Resolve(answer).Message(), c.text) << c.input;
    EXPECT_FALSE(answer);
  }
}

// The carriage return of a CRLF ending is trimmed before parsing, and does not appear in the echo.
TEST_F(PromptTest, CarriageReturnIsTrimmedAndPipedAnswerEchoed) {
  FakeInput in("y\r\n");
  bool answer = false;
  EXPECT_FALSE(ask(in, "Sure?").Resolve(answer));
  EXPECT_TRUE(answer);
  EXPECT_EQ(out.str(), "Sure? [y/N]> y\n");
}

// A piped answer is echoed by the prompt; a console echoes it itself, so the prompt writes only
// the question. With HideInput nothing is echoed and a line feed ends the line, but only a console
// uses the hidden read, which HiddenReads counts.
TEST_F(PromptTest, EchoDependsOnConsoleAndHiddenInput) {
  struct Case {
    const char* name;
    bool console;
    PromptOptions options;
    std::string transcript;
    int hiddenReads;
  } cases[] = {
      {"piped", false, hideDefault(), "Word> secret\n", 0},
      {"console echoes by itself", true, hideDefault(), "Word> ", 0},
      {"hidden on a console", true, hideInput(), "Word ()> \n", 1},
      {"hidden from a pipe", false, hideInput(), "Word ()> \n", 0},
  };
  for (auto& c : cases) {
    // The answer has spaces on both sides, so each case also checks that trimming happens on every
    // path.
    FakeInput in(" secret \n", c.console);
    out.str("");
    std::string answer;
    EXPECT_FALSE(ask(in, "Word", c.options).Resolve(answer)) << c.name;
    EXPECT_EQ(answer, "secret") << c.name;
    EXPECT_EQ(out.str(), c.transcript) << c.name;
    EXPECT_EQ(in.HiddenReads(), c.hiddenReads) << c.name;
  }
}

// Colours mark only the prompt sign, cyan bold, and the retry line, red bold; the question and its
// hint stay plain.
TEST_F(PromptTest, ColoursMarkThePromptSignAndRetryLine) {
  terminal::SetColorsEnabledForTest(true);
  FakeInput in("maybe\nn\n");
  bool answer = true;
  EXPECT_FALSE(ask(in, "Sure?").Resolve(answer));
  EXPECT_FALSE(answer);
  const std::string sign = "\x1b[36;1m>\x1b[0m ";
  EXPECT_EQ(out.str(), "Sure? [Y/n]" + sign +
                           "maybe\n\x1b[31;1mPlease enter 'y', 'n', 'yes' or 'no'.\x1b[0m\n" + "Sure? [Y/n]" +
                           sign + "n\n");
}

// The translator returns the id with a "T:" prefix and appends any Count value, so the transcript
// shows which texts were translated and what data they received.
TEST_F(PromptTest, RetryLinesAndReadFailureAreTranslated) {
  sdki18n::SetSharedTranslate([](std::string_view id, const base::TemplateData& data) {
    auto count = data.find("Count");
    return "T:" + std::string(id) + (count == data.end() ? "" : "=" + count->second);
  });
  FakeInput in("maybe\n");
  bool answer = false;
  // After the rejected "maybe" the input ends, so both the retry line and the read failure pass
  // through the translator.
  EXPECT_EQ(ask(in, "Sure?").Resolve(answer).Message(), "T:Could not read from input: EOF");
  EXPECT_NE(out.str().find("T:Please enter 'y', 'n', 'yes' or 'no'.\n"), std::string::npos);

  FakeInput choice("9\n1\n");
  out.str("");
  std::string chosen;
  EXPECT_FALSE(ask(choice, "Pick", {}, {"a", "b"}).Resolve(chosen));
  // The translated text starts with the line break before "Enter a number", so that break belongs
  // to the translated text; the hint " ()" is added after it untranslated.
  EXPECT_NE(out.str().find("T:\nEnter a number ()"), std::string::npos);
  // The range message keeps its {{.Count}} placeholder for the translator, with Count set to 2 for
  // two choices.
  EXPECT_NE(out.str().find("T:Please enter a number between 1 to {{.Count}}.=2\n"), std::string::npos);
}

// A confirmation asks with every option at its default and an answer that
// starts as no: only a yes, read successfully, counts as consent.
TEST_F(PromptTest, ConfirmationWithDefaultOptions) {
  struct Case {
    std::string input;
    bool failed;
    bool answer;
  } cases[] = {
      {"yes\n", false, true}, {"Y\n", false, true},        {"n\n", false, false},    {"\n", false, false},
      {"", true, false},      {"maybe\ny\n", false, true}, {"maybe\n", true, false},
  };
  // The input ending before any usable answer counts as failure and leaves the answer at no.
  for (auto& c : cases) {
    FakeInput in(c.input);
    bool answer = false;
    base::Err err = ask(in, "Delete it?", {}).Resolve(answer);
    EXPECT_EQ(static_cast<bool>(err), c.failed) << c.input;
    EXPECT_EQ(answer, c.answer) << c.input;
  }
}

}  // namespace
