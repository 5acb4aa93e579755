// High-Low: a door game on the Morvel kit. The door thinks of a number from 1 to 100; the
// caller has seven guesses, and is told "higher" or "lower" after each. What is left of them
// scores ten points each, and the best five scores are kept in HISCORES.TXT.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/ConsMVD.hpp"
#include "console/InteMVD.hpp"
#include "door/ScreMVD.hpp"
#include "door/SessMV.hpp"
#include "kit/Morvel.hpp"
#include "lang/Failures.hpp"
#include "lang/Text_IO.hpp"
#include "lang/Text_Input.hpp"

namespace {

const std::string Score_File = "HISCORES.TXT";

// One line a score: the points, a blank, the caller's name as the BBS wrote it.
std::vector<std::pair<int, std::string>> High_Scores() {
    std::vector<std::pair<int, std::string>> scores;
    lang::Input_Text_File file;
    try {
        file.Open(Score_File);
    } catch (const lang::Name_Error&) {
        return scores; // nobody has played yet
    }
    for (std::string line; file.Get_Line(line);) {
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos)
            scores.emplace_back(std::atoi(line.c_str()), line.substr(blank + 1));
    }
    std::stable_sort(scores.begin(), scores.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    return scores;
}

void Show_High_Scores() {
    ScreMVD::Color(ScreMVD::Yellow, ScreMVD::Black);
    ScreMVD::Put_Line("Best scores");
    ScreMVD::Reset();
    const auto scores = High_Scores();
    for (std::size_t i = 0; i < scores.size() && i < 5; ++i)
        ScreMVD::Put_Line("  " + std::to_string(scores[i].first) + "  " + scores[i].second);
}

// Seven guesses at one number; the points won.
int Play(std::minstd_rand& random) {
    const int number = static_cast<int>(random() % 100) + 1;
    for (int guesses_left = 7; guesses_left > 0; --guesses_left) {
        const int guess = InteMVD::Ask_Integer("Your guess ", lang::Integer{50}, lang::Integer{1},
                                               lang::Integer{100}, 4);
        if (guess == number) {
            ScreMVD::Color(ScreMVD::Light_Green, ScreMVD::Black);
            ScreMVD::Put_Line("That's it! " + std::to_string(guesses_left * 10) + " points.");
            ScreMVD::Reset();
            return guesses_left * 10;
        }
        ScreMVD::Put_Line(guess < number ? "Higher..." : "Lower...");
    }
    ScreMVD::Color(ScreMVD::Light_Red, ScreMVD::Black);
    ScreMVD::Put_Line("Out of guesses: it was " + std::to_string(number) + ".");
    ScreMVD::Reset();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return Morvel::Run(argc, argv, [](const std::vector<std::string>& words) {
        const SessMV::Door_Words door = SessMV::Parse_Door_Words(words);
        SessMV::Session session = SessMV::Read_Session(door);
        SessMV::Connect(session);
        // The door's own words: --seed=N makes the numbers the same every time; --telnet, for
        // a door started by a listener of its own, puts the caller's telnet client in
        // character mode.
        std::minstd_rand random(std::random_device{}());
        for (const std::string& word : door.rest) {
            if (word.rfind("--seed=", 0) == 0) random.seed(std::stoul(word.substr(7)));
            if (word == "--telnet") SessMV::Negotiate_Telnet();
        }

        ScreMVD::Detect(session);
        Morvel::Set_Idle_Limit(300); // five minutes without a key: the caller has gone

        // The name as the BBS wrote it (CP437, translated on the way for a UTF-8 terminal).
        const std::string name =
            session.alias.value.value_or(session.real_name.value.value_or("Caller"));
        ScreMVD::Frame title;
        title.Clear().Color(ScreMVD::White, ScreMVD::Blue);
        title.Put("\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb").Reset().Put_Line("");
        title.Color(ScreMVD::White, ScreMVD::Blue).Put("\xba  HIGH-LOW  \xba").Reset().Put_Line("");
        title.Color(ScreMVD::White, ScreMVD::Blue);
        title.Put("\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc").Reset().Put_Line("");
        title.Put_Line("Welcome, " + name + "! I am thinking of a number from 1 to 100.");
        title.Draw();

        try {
            do {
                const int points = Play(random);
                if (points > 0) {
                    lang::Text_File scores;
                    scores.Append(Score_File);
                    scores.Put_Line(std::to_string(points) + " " + name);
                    scores.Close();
                }
                Show_High_Scores();
                // The time left, where the BBS gave one that ends today.
                if (const auto left = SessMV::Minutes_Left(session); left && *left < 24 * 60)
                    ScreMVD::Put_Line("You have " + std::to_string(*left) + " minutes left.");
            } while (ConsMVD::Ask_Yes_No("Play again? ", false));
        } catch (const lang::End_Error&) {
            // The caller's time is up or they walked away: say goodbye if they are still there.
            if (!SessMV::Time_Is_Up() && !SessMV::Idle_Ended()) throw; // hung up: nobody to tell
            ScreMVD::Put_Line("");
            ScreMVD::Put_Line(SessMV::Time_Is_Up() ? "Your time is up. Goodbye!"
                                                    : "No key for five minutes. Goodbye!");
            return 0;
        }
        ScreMVD::Put_Line("Thanks for playing, " + name + "!");
        return 0;
    });
}
