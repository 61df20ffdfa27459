// The program's texts, Czech and English.
#include "program/textmode/texts.hpp"

// Holds the same set of texts in two constant tables, Czech and English, and a single pointer that
// picks the one in use. UseTexts moves the pointer and Texts reads through it, so callers such as
// the splash and the text messages need not know the language. Both tables are initialised at
// compile time, so they can be read even while other static objects are being set up.
constinit const ProgramTexts CzechTexts = {
    .splashCredit = "Zirkovan  -  hra o housence, ktera se prokousava zahradou plnou listi a bylinek",
    .title = "Zirkovan",
    .version = "******* Verze pro PC *******",
    .menu = {"Start!", "rekord", "o hre", "konec"},
    .story =
        {
            "Byla jednou jedna zahradka a v ni zi-",  //
            "la mala housenka. Ze zahradky nemoh-",   //
            "la nikam utect, a tak v ni, porad   ",   //
            "hladova, behala sem a tam a jedla   ",   //
            "stavnate listy, jeden za druhym. Za-",   //
            "hradnik ji vubec nemel rad, a proto ",   //
            "mezi listy rozhazel male hromadky   ",   //
            "jedu. Ale housenka byla chytra a ve-",   //
            "dela, ze kdyz sni lecivou bylinku a ",   //
            "po ni uz zadny list, muze jednu hro-",   //
            "madku jedu snist bez uhony. A tak   ",   //
            "jedla a jedla, rostla a rostla a by-",   //
            "la cim dal tim delsi, az ji nakonec ",   //
            "jeji mila zahradka, ze ktere nemohla",   //
            "nikam utect, zacala jednoho dne byt ",   //
            "prilis mala. A co ted, housenko?",
        },
    .recordScreen = {"Je na tobe, abys", "s tim neco udelal!"},
    .scoreLabel = "Score:",
    .pauseWord = "Paused",
    .fenceDeath = "Hlavou ani plot neprorazis.",
    .poisonDeath = "Bleee... chcip.",
    .bodyDeath = "Chramst... Auuu!",
    .newRecord = "Rekord!",
    .noGraphicsCard = "Mate vubec grafickou kartu?",
    .noVgaMode = "Nepovedlo se spustit graficky rezim. Vase graficka karta zrejme neni kompatibilni s VGA.",
    .fatalPrompt = "          Konec libovolnou klavesou.",
    .continuePrompt = "          Pokracujte libovolnou klavesou.",
    .askPrompt = "          Chcete pokracovat? (A/N)",
    .yesKey = 'A',
    .noKey = 'N',
};

// Designated initialisers must keep the field order of ProgramTexts, and a field left out would
// become empty without an error. In the story, a lost comma would join two neighbouring lines and
// leave the last of the 16 entries empty. The answer keys must be capitals, because
// ShowTextMessage converts a typed 'y' to 'Y' before comparing.
constinit const ProgramTexts EnglishTexts = {
    .splashCredit = "Zirkovan  -  a caterpillar chewing its way through a garden of leaves and herbs",
    .title = "Zirkovan",
    .version = "*******  PC version  *******",
    .menu = {"Start!", "record", "story", "quit"},
    .story =
        {
            "Once upon a time there was a little",   //
            "garden, and in it lived a small ca-",   //
            "terpillar. It could not get out, so,",  //
            "always hungry, it ran here and there",  //
            "eating the juicy leaves one by one.",   //
            "The gardener did not like it at all,",  //
            "so he scattered small piles of poi-",   //
            "son among the leaves. But the cater-",  //
            "pillar was clever and knew that once",  //
            "it had eaten a healing herb, and no",   //
            "leaf after it, it could eat one pile",  //
            "of poison unharmed. So it ate and",     //
            "ate, grew and grew, longer and long-",  //
            "er, until one day its dear garden,",    //
            "which it could not leave, was too",     //
            "small. What now, caterpillar?",
        },
    .recordScreen = {"It is up to you", "to do something!"},
    .scoreLabel = "Score:",
    .pauseWord = "Paused",
    .fenceDeath = "Your head can't break a fence.",
    .poisonDeath = "Yuck... croaked.",
    .bodyDeath = "Chomp... Ouch!",
    .newRecord = "A record!",
    .noGraphicsCard = "Do you have a graphics card at all?",
    .noVgaMode =
        "Starting the graphics mode failed. Your graphics card is, it seems, not compatible with VGA.",
    .fatalPrompt = "          Press any key to end.",
    .continuePrompt = "          Press any key to continue.",
    .askPrompt = "          Do you want to go on? (Y/N)",
    .yesKey = 'Y',
    .noKey = 'N',
};

namespace {

// Never null: it starts on the Czech table and UseTexts only gives it the address of one of the
// two.
const ProgramTexts* inUse = &CzechTexts;

}  // namespace

// Every value other than English gives the Czech table. The choice in use is left alone.
const ProgramTexts& TextsOf(pc::Language language) {
  return language == pc::Language::English ? EnglishTexts : CzechTexts;
}

// The reference stays valid for the whole run, but one kept across UseTexts still names the
// earlier table, so fetch it anew after a switch.
const ProgramTexts& Texts() {
  return *inUse;
}

// Copies no text, only redirects later Texts calls. SplashCredit is bound to the Czech table and
// does not follow.
void UseTexts(pc::Language language) {
  inUse = &TextsOf(language);
}
