// SPDX-License-Identifier: GPL-3.0-or-later
// Adds COUNT PC games named PREFIX0, PREFIX1, ... to the collection in the working folder, one
// SaveNewCheat each, as fast as it can or PAUSE milliseconds apart; bench/write_safety.py runs
// several at once or kills one mid-add. Prints the number of adds that failed, and each
// failure's message.
#include "cheat_file.h"
#include "errors.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: add_names PREFIX COUNT [PAUSE]\n");
        return 2;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string prefix = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    const std::chrono::milliseconds pause(argc == 4 ? std::strtol(argv[3], nullptr, 10) : 0);
    long failed = 0;
    for (long i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        try {
            vantorel::SaveNewCheat(vantorel::TMachineType::PC, name, "8009C6A4 0063\r\n");
        } catch (const vantorel::CheatError& e) {
            ++failed;
            std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        }
        std::this_thread::sleep_for(pause);
    }
    std::printf("%ld\n", failed);
    return failed == 0 ? 0 : 1;
}
