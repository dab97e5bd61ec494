#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: vorl-play [GAME_DIR] [MAP] [options]");
            return 0;
        }
    }
    std::fputs("usage: vorl-play [GAME_DIR] [MAP] [options]\n", stderr);
    return 2;
}
