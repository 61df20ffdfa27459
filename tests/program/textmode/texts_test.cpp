// The two tables of the program's texts: the English one must fit every
// place the Czech one is drawn in, and the prompts answer in their language.
#include "program/textmode/texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "program/textmode/message.hpp"
#include "support/test_files.hpp"

namespace {

// Characters of the 8 x 8 font at size 2 that fit from x `left` to `right`.
constexpr std::size_t RoomFrom(int left, int right) {
  return static_cast<std::size_t>((right - left + 1) / 16);
}

// Columns of the 80-column text screen, for the messages after their one-space opening.
constexpr std::size_t Rows(std::size_t columns) {
  return (columns + 79) / 80;
}

struct Place {
  std::string name;
  std::string_view czech;
  std::string_view english;
  std::size_t room;  // characters; the Czech text's own length unless the place names more
};

std::vector<Place> Places() {
  const ProgramTexts& cs = CzechTexts;
  const ProgramTexts& en = EnglishTexts;
  auto same = [](std::string_view czech) { return czech.size(); };
  std::vector<Place> places = {
      {"title", cs.title.View(), en.title.View(), same(cs.title.View())},
      {"version", cs.version.View(), en.version.View(), same(cs.version.View())},
      {"record screen 1", cs.recordScreen[0].View(), en.recordScreen[0].View(),
       same(cs.recordScreen[0].View())},
      {"record screen 2", cs.recordScreen[1].View(), en.recordScreen[1].View(),
       same(cs.recordScreen[1].View())},
      {"score label", cs.scoreLabel.View(), en.scoreLabel.View(), same(cs.scoreLabel.View())},
      {"pause word", cs.pauseWord.View(), en.pauseWord.View(), same(cs.pauseWord.View())},
      // Drawn from x 100; the lawn ends at 599.
      {"fence death", cs.fenceDeath.View(), en.fenceDeath.View(), RoomFrom(100, 599)},
      {"poison death", cs.poisonDeath.View(), en.poisonDeath.View(), RoomFrom(100, 599)},
      {"body death", cs.bodyDeath.View(), en.bodyDeath.View(), RoomFrom(100, 599)},
      // From x 255 to the box's brown panel's edge at 410.
      {"new record", cs.newRecord.View(), en.newRecord.View(), RoomFrom(255, 410)},
  };
  for (std::size_t i = 0; i < cs.menu.size(); ++i) {
    // From x 250 to the highlight band's edge at 390.
    places.push_back(
        {"menu " + std::to_string(i + 1), cs.menu[i].View(), en.menu[i].View(), RoomFrom(250, 390)});
  }
  for (std::size_t i = 0; i < cs.story.size(); ++i) {
    places.push_back({"story line " + std::to_string(i + 1), cs.story[i].View(), en.story[i].View(),
                      same(cs.story[i].View())});
  }
  return places;
}

TEST(EnglishTexts, FitTheirPlaces) {
  for (const Place& p : Places()) {
    EXPECT_LE(p.english.size(), p.room) << p.name << ": \"" << p.english << "\" is " << p.english.size()
                                        << " characters, its place holds " << p.room;
    EXPECT_FALSE(p.english.empty()) << p.name;
    EXPECT_LE(p.czech.size(), p.room) << p.name << " (Czech)";
  }
}

TEST(EnglishTexts, SplashCreditKeepsTheSplashsSteps) {
  // The credit's ways take one step per character: the same length keeps the
  // splash tick for tick.
  EXPECT_EQ(CzechTexts.splashCredit.length, 79);
  EXPECT_EQ(EnglishTexts.splashCredit.length, CzechTexts.splashCredit.length)
      << "\"" << EnglishTexts.splashCredit.View() << "\"";
}

TEST(EnglishTexts, MessagesTakeTheRowsOfTheCzech) {
  struct Message {
    std::string_view name, czech, english;
  };
  const Message messages[] = {
      {"no graphics card", CzechTexts.noGraphicsCard.View(), EnglishTexts.noGraphicsCard.View()},
      {"no VGA mode", CzechTexts.noVgaMode.View(), EnglishTexts.noVgaMode.View()},
  };
  for (const Message& m : messages) {
    // After the opening's one space; the composed message must keep its closing.
    EXPECT_EQ(Rows(1 + m.english.size()), Rows(1 + m.czech.size())) << m.name << ": \"" << m.english << "\"";
    EXPECT_LE(m.english.size(), 248u) << m.name;
  }
  const Message prompts[] = {
      {"fatal prompt", CzechTexts.fatalPrompt.View(), EnglishTexts.fatalPrompt.View()},
      {"continue prompt", CzechTexts.continuePrompt.View(), EnglishTexts.continuePrompt.View()},
      {"ask prompt", CzechTexts.askPrompt.View(), EnglishTexts.askPrompt.View()},
  };
  for (const Message& m : prompts) {
    EXPECT_EQ(m.english.substr(0, 11), std::string(10, ' ') + m.english[10]) << m.name;
    EXPECT_NE(m.english[10], ' ') << m.name << ": ten spaces, then the words, as the Czech";
    EXPECT_EQ(m.czech.find_first_not_of(' '), 10u) << m.name << " (Czech)";
    EXPECT_LE(m.english.size(), 79u) << m.name << ": one row, the cursor after it";
  }
  // The ask prompt names its answer keys.
  for (const ProgramTexts* t : {&CzechTexts, &EnglishTexts}) {
    const std::string keys = {'(', static_cast<char>(t->yesKey), '/', static_cast<char>(t->noKey), ')'};
    EXPECT_NE(t->askPrompt.View().find(keys), std::string_view::npos) << t->askPrompt.View();
  }
}

TEST(EnglishTexts, AreAsciiAndDifferFromTheCzech) {
  const auto printable = [](std::string_view text) {
    for (char c : text) {
      if (c < 32 || c > 126) return false;
    }
    return true;
  };
  std::size_t translated = 0;
  for (const Place& p : Places()) {
    EXPECT_TRUE(printable(p.english)) << p.name;
    if (p.english != p.czech) ++translated;
  }
  // All but the name, the two English words the game already has and "Start!".
  EXPECT_EQ(translated, Places().size() - 4);
  EXPECT_TRUE(printable(EnglishTexts.splashCredit.View()));
  EXPECT_TRUE(printable(EnglishTexts.noVgaMode.View()));
}

// ShowTextMessage asks in the table's language and takes that language's keys.
struct AskCase {
  pc::Language language;
  char key;
  bool goesOn;
  bool answers;  // false: the key is ignored, and the end of input says no
};

TEST(EnglishTexts, AskPromptAnswersInItsLanguage) {
  const AskCase cases[] = {
      {pc::Language::English, 'y', true, true},  {pc::Language::English, 'Y', true, true},
      {pc::Language::English, 'n', false, true}, {pc::Language::English, 'a', false, false},
      {pc::Language::Czech, 'a', true, true},    {pc::Language::Czech, 'y', false, false},
  };
  for (const AskCase& c : cases) {
    pc::HeadlessConfig config;
    config.inputEndsAfterScript = true;
    pc::HeadlessMachine m(config);
    m.TypeKeyAt(100000, pc::KeyChar(c.key));
    bool returned = false;
    const pc::RunResult run = m.Run([&] {
      UseTexts(c.language);
      ShowTextMessage("?", 2);
      returned = true;
    });
    UseTexts(pc::Language::Czech);
    const std::string expected = "\n\r ?\n\r\n\r" + std::string(TextsOf(c.language).askPrompt.View());
    EXPECT_EQ(run.standardOutput.substr(0, expected.size()), expected) << c.key;
    EXPECT_EQ(returned, c.goesOn) << pc::LanguageName(c.language) << " " << c.key;
  }
}

// The README's table of the game's texts is this table: every pair, in order.
TEST(EnglishTexts, AreTheReadmesTable) {
  const std::string readme = zk_test::ReadText(std::string(ZK_SOURCE_DIR) + "/README.md");
  const std::size_t section = readme.find("## The game's texts in English");
  ASSERT_NE(section, std::string::npos);
  const std::size_t start = readme.find("|---|---|---|\n", section);
  ASSERT_NE(start, std::string::npos);
  std::vector<std::pair<std::string, std::string>> documented;
  for (std::size_t at = readme.find('\n', start) + 1; readme.compare(at, 2, "| ") == 0;
       at = readme.find('\n', at) + 1) {
    const std::string row = readme.substr(at, readme.find('\n', at) - at);
    // | where | "Czech" | "English" |
    const std::size_t czech = row.find(" | \"") + 4;
    const std::size_t between = row.find("\" | \"", czech);
    ASSERT_NE(between, std::string::npos) << row;
    documented.emplace_back(row.substr(czech, between - czech),
                            row.substr(between + 5, row.size() - 3 - (between + 5)));
  }
  std::vector<std::pair<std::string, std::string>> texts;
  auto add = [&](const PString& czech, const PString& english) {
    // The prompts' ten leading spaces are said in words there.
    auto words = [](std::string_view text) { return std::string(text.substr(text.find_first_not_of(' '))); };
    texts.emplace_back(words(czech.View()), words(english.View()));
  };
  const ProgramTexts& cs = CzechTexts;
  const ProgramTexts& en = EnglishTexts;
  add(cs.splashCredit, en.splashCredit);
  add(cs.title, en.title);
  add(cs.version, en.version);
  for (std::size_t i = 0; i < cs.menu.size(); ++i) add(cs.menu[i], en.menu[i]);
  for (std::size_t i = 0; i < cs.story.size(); ++i) add(cs.story[i], en.story[i]);
  for (std::size_t i = 0; i < cs.recordScreen.size(); ++i) add(cs.recordScreen[i], en.recordScreen[i]);
  add(cs.scoreLabel, en.scoreLabel);
  add(cs.pauseWord, en.pauseWord);
  add(cs.fenceDeath, en.fenceDeath);
  add(cs.poisonDeath, en.poisonDeath);
  add(cs.bodyDeath, en.bodyDeath);
  add(cs.newRecord, en.newRecord);
  add(cs.noGraphicsCard, en.noGraphicsCard);
  add(cs.noVgaMode, en.noVgaMode);
  add(cs.fatalPrompt, en.fatalPrompt);
  add(cs.continuePrompt, en.continuePrompt);
  add(cs.askPrompt, en.askPrompt);
  EXPECT_EQ(documented, texts);
}

}  // namespace
