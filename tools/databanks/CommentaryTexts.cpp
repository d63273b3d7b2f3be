// The commentator's texts in English: numbered lists per event (the commentator picks one at
// random; a list's length is fixed by the game) and the few single texts it and the HUD fill in.
// "%s" is the Grib's or the team's name where the event has one. A team's name may be one word or
// many ("Computer", "The Reds"), so no text with a team's name puts a verb after it.
#include "DataBank.h"

#include <string>

namespace {

// Keeps the match commentary in static tables and copies it into a bank under generated names. A
// row of the first table pairs an event's prefix with its texts, and AddCommentaryTexts turns it
// into numbered values such as "Comment.Draw.1"; the taunts are numbered the same way, and a few
// single texts follow under fixed names. The numbered names are not spelled out in the tables, so
// searching for "Comment.Draw.3" finds nothing here. A text's place in its braces is its number:
// inserting or dropping one renumbers those after it.
struct CommentaryList
{
    // The name without its last dot; the dot and the number are added when the texts go to the
    // bank. A dot here as well would turn "Comment.Draw.1" into "Comment.Draw..1".
    const char* prefix;
    // A list only points at its array. The braces in the static table below create that array with
    // the table's own lifetime, so the pointers hold for the whole run; assigning a braced list to
    // this member later would leave it pointing at an array that is gone.
    std::initializer_list<const char*> texts;
};

// Each prefix may stand here once, because numbering starts again at 1 for every row and a second
// row would produce the same names. A text that occurs twice in a list still takes two numbers:
// "Eight!" is both Comment.8Kill.1 and Comment.8Kill.6, which keeps that list at six. A text may
// leave the name out even where its neighbours use it, as Comment.Scales does.
const CommentaryList kCommentaryLists[] = {
    {"Comment.TeamWin",
     {"The day belongs to %s!", "Victory goes to %s!", "Last ones standing: %s!", "Nobody could stop %s!",
      "The match goes to %s!"}},
    {"Comment.Draw",
     {"It's a draw!", "Nobody wins this one.", "A draw! Everybody loses.", "Honours even.", "Stalemate!",
      "No winners today.", "It ends in a draw.", "A draw. How very polite.", "Nobody left to cheer.", "All square!"}},
    {"Comment.LandDeath",
     {"%s has left the building.",
      "Goodbye, %s.",
      "%s is pushing up daisies.",
      "%s has gone to a better place.",
      "%s won't be needing that hat any more.",
      "Farewell, brave %s.",
      "%s bites the dust.",
      "%s has made a final exit.",
      "That's the end of %s.",
      "%s is no more.",
      "%s has ceased to be.",
      "%s is out of the game.",
      "Rest in pieces, %s.",
      "%s didn't see that coming.",
      "%s has been retired.",
      "Poor old %s.",
      "%s will be missed. Briefly.",
      "%s is taking a very long nap.",
      "%s: game over.",
      "%s has gone to meet the maker.",
      "%s has popped off.",
      "Nice knowing you, %s.",
      "%s is history.",
      "%s has kicked the bucket.",
      "%s has shuffled off.",
      "One less %s in the world.",
      "%s leaves a small crater.",
      "%s has been sent home.",
      "%s is off the team sheet.",
      "%s has gone to the great battlefield in the sky.",
      "%s: out for the count.",
      "So long, %s.",
      "%s has left us.",
      "%s is now a gravestone.",
      "And %s is gone.",
      "%s has played the last card.",
      "%s won't be back for seconds.",
      "%s has been blown to bits.",
      "That's all from %s."}},
    {"Comment.WaterDeath",
     {"%s sleeps with the fishes.", "%s went for a swim.", "%s forgot how to swim.", "Splash! Bye, %s.",
      "%s has gone under.", "%s is fish food.", "%s took a bath. A long one.", "Man overboard! %s is gone.",
      "%s sank like a stone.", "Glug glug, %s.", "%s is lost at sea."}},
    {"Comment.Reinforce",
     {"Reinforcements for %s!", "New weapons for %s.", "Fresh supplies for %s.", "A delivery for %s!"}},
    {"Comment.Crate",
     {"A weapon crate!", "Crate ahead!", "Something fell from the sky.", "Supplies!", "A present from above.",
      "Who ordered this crate?", "A crate has landed.", "Special delivery!", "Look, a crate!", "Weapons incoming!",
      "Free stuff!", "Grab that crate!", "A crate drops in.", "Fresh weapons!", "Here comes a crate.", "Air mail!",
      "Crate spotted.", "Ooh, what's in the box?", "A crate for the taking."}},
    {"Comment.Mystery",
     {"A mystery crate!", "What could be inside?", "A crate full of surprises.", "Feeling lucky?",
      "Mystery box! Open with care."}},
    {"Comment.Utility",
     {"A utility crate!", "Handy tools have arrived.", "Utilities from above.", "Something useful landed.",
      "A utility drop.", "Tools of the trade!", "A helping hand from the sky.", "A utility crate lands.",
      "Gadgets ahead!", "Useful stuff incoming."}},
    {"Comment.Health",
     {"A health crate!", "Medicine has arrived.", "First aid!", "Health incoming.", "Somebody call a doctor!",
      "A crate of good health.", "Patch yourself up!", "A health drop.", "Feeling poorly? Help is here."}},
    {"Comment.StartTurn",
     {"Your go, %s.", "Over to you, %s.", "%s steps up.", "Show them, %s!", "Time to shine, %s.", "Make it count, %s.",
      "%s is on.", "Let's see what %s can do.", "%s, you're up.", "Good luck, %s.", "All eyes on %s.", "%s takes aim.",
      "It's %s's turn.", "Come on, %s!", "No pressure, %s.", "%s has the floor.", "Go get them, %s."}},
    {"Comment.Sdeath",
     {"Sudden death!", "The water is rising!", "Now it gets serious!", "Every hit counts now!",
      "No more time to waste!", "Sudden death! Finish it!"}},
    {"Comment.Sickness",
     {"%s is feeling poorly.", "%s looks a bit green.", "%s has caught something.", "Poor %s is sick.",
      "%s needs a doctor.", "%s has the sniffles.", "%s is coming down with something.", "%s feels queasy.",
      "Don't stand too close to %s.", "%s is under the weather.", "%s has gone pale.", "%s should lie down.",
      "%s is not well at all.", "%s has the Grib flu.", "Get well soon, %s.", "%s is wheezing.", "%s is poisoned!"}},
    {"Comment.Radiation",
     {"Radiation!", "Something glows.", "Don't touch the green stuff.", "The air tastes of metal.",
      "A dose of radiation!", "Things are glowing nicely.", "Mind the fallout!"}},
    {"Comment.Kill",
     {"One down!", "Got one!", "A hit!", "That's one.", "One fewer to worry about.", "Nice shot!", "A clean kill.",
      "Scratch one.", "And one goes.", "Well aimed!", "Bullseye!", "That'll do it.", "Taken out!",
      "That's one for the scoreboard.", "One Grib fewer.", "Down goes one!", "Splendid shot.", "Bang! One gone."}},
    {"Comment.2Kill",
     {"Two for one!", "A double!", "Two down!", "Two in one turn!", "Double trouble!", "That's two!", "A pair of them!",
      "Two birds, one stone.", "Twice as nice!", "Double kill!", "Two gone at once!"}},
    {"Comment.3Kill",
     {"Three in one go!", "A hat trick!", "Triple!", "Three down!", "Three at once!", "That's three!",
      "A triple whammy!", "Three for the price of one!", "Three gone!"}},
    {"Comment.4Kill", {"Four in one turn!", "Four down!", "A foursome!", "Four gone!", "Quadruple!"}},
    {"Comment.5Kill", {"Five!", "Five in one turn!", "A handful!", "Five down!", "High five!", "Five gone!"}},
    {"Comment.6Kill",
     {"Six!", "Six in one go!", "Half a dozen!", "Six down!", "Six gone!", "A six-pack!", "Six at once!",
      "Six. Unbelievable!"}},
    {"Comment.7Kill", {"Seven!", "Seven in one turn!", "Seven down!", "Lucky seven!", "Seven gone!"}},
    {"Comment.8Kill", {"Eight!", "Eight in one go!", "Eight down!", "Eight gone!", "Great eight!", "Eight!"}},
    {"Comment.9Kill",
     {"Nine!", "Nine in one turn!", "Nine down!", "Nine gone!", "Nine lives, all gone!", "Nine at once!", "Nine!",
      "Nine. Incredible!"}},
    {"Comment.10Kill", {"Ten!", "Ten in one turn!", "Ten down!", "A perfect ten!"}},
    {"Comment.11Kill", {"Eleven!", "Eleven in one go!", "Eleven down!", "Eleven gone!", "A whole team!", "Eleven!"}},
    {"Comment.12Kill", {"Twelve!", "A dozen!", "Twelve down!", "Twelve gone!"}},
    {"Comment.13Kill", {"Thirteen!", "Unlucky for them!", "Thirteen down!"}},
    {"Comment.14Kill", {"Fourteen!", "Fourteen in one turn!", "Fourteen down!", "Fourteen gone!", "Fourteen!"}},
    {"Comment.15Kill", {"Fifteen!", "Everyone!", "Fifteen down!", "Total wipeout!", "Fifteen gone!"}},
    {"Comment.Scales",
     {"Justice is served.", "The scales are balanced.", "%s evens things out.", "Fair shares for all!",
      "Everybody gets the same.", "%s calls for justice."}},
    {"Comment.Baseball",
     {"Home run!", "Out of the park!", "What a swing!", "Batter up!", "That one's going far.", "A perfect hit!"}},
    {"Comment.TeamDeath",
     {"That's all for %s.", "Farewell, %s.", "Wiped out: %s.", "That's the end of %s.", "Out of the game: %s.",
      "Nobody left on the field for %s.", "Goodbye, %s.", "Consigned to history: %s.", "%s: game over.",
      "Nothing left of %s."}},
};

// The place gives the number here too: "Is that all?" becomes Taunt1 and "Boring!" becomes
// Taunt13.
const char* const kCommentaryTaunts[] = {"Is that all?",
                                         "Missed me!",
                                         "Come and have a go!",
                                         "Too slow!",
                                         "My granny shoots better.",
                                         "You'll have to do better than that.",
                                         "Ha!",
                                         "Try again!",
                                         "Call that a shot?",
                                         "Nearly!",
                                         "I'm still here!",
                                         "Is that your best?",
                                         "Boring!"};
// Stops the build when a taunt is added or dropped, since the names must run from Taunt1 to
// Taunt13. The lists above have no such count, so whoever edits them has to keep their lengths by
// hand.
static_assert(sizeof kCommentaryTaunts / sizeof kCommentaryTaunts[0] == 13);

} // namespace

// Runs through the lists, then the taunts, then the single texts. Nothing is reported back from
// here: the bank remembers a value it could not add, and its save then answers false. The names
// share one bank with the other English texts that FillEnglish adds, so a new one must differ from
// those as well.
void AddCommentaryTexts(Bank& bank)
{
    for (const CommentaryList& list : kCommentaryLists) {
        // Declared inside the outer loop so that every list starts at 1; moved outside it,
        // Comment.Draw would begin at 6, after the five texts of Comment.TeamWin.
        int number = 1;
        // The number is used first and raised afterwards, and it is written without leading zeros:
        // the ten texts of Comment.Draw become Comment.Draw.1 to Comment.Draw.10.
        for (const char* text : list.texts)
            bank.Add(std::string(list.prefix) + "." + std::to_string(number++), text);
    }
    int taunt = 1;
    // No dot goes between word and number here, unlike the lists' names.
    for (const char* text : kCommentaryTaunts)
        bank.Add("Taunt" + std::to_string(taunt++), text);
    // A value of its own beside the numbered Comment.Sdeath list, whose first text reads the same;
    // changing one does not change the other.
    bank.Add("Comment.SuddenDeath", "Sudden death!");
    // The "%s" is stored as it stands, as in the lists, because Add takes the text as plain
    // characters and not as a format.
    bank.Add("Text.ApplyLightside", "%s has seen the light!");
    bank.Add("Text.Seconds", "seconds");
    bank.Add("Text.Second", "second");    // a fuse of 1
    bank.Add("Text.Ready", "Get ready!"); // the hot-seat screen's
}
