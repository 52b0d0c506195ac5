// fenra_master_server: our master server on its own, for trying games against it by hand.
//   fenra_master_server [--bind ADDRESS] [--port PORT] [--text TEXT] [--drop]
// It binds 127.0.0.1 and a free port unless told otherwise, prints "port N" once it listens, and runs until it is
// ended (SIGINT or SIGTERM).

#include "Tools/NetworkServices/MasterServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
    volatile std::sig_atomic_t s_Stop = 0;

    void OnSignal(int)
    {
        s_Stop = 1;
    }
} // namespace

int main(int argc, char** argv)
{
    std::string bind = "127.0.0.1";
    long port = 0;
    std::string text;
    bool drop = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--bind" && i + 1 < argc)
            bind = argv[++i];
        else if (argument == "--port" && i + 1 < argc)
            port = std::strtol(argv[++i], nullptr, 10);
        else if (argument == "--text" && i + 1 < argc)
            text = argv[++i];
        else if (argument == "--drop")
            drop = true;
        else
        {
            std::fprintf(stderr, "usage: fenra_master_server [--bind ADDRESS] [--port PORT] [--text TEXT] [--drop]\n");
            return 2;
        }
    }
    if (port < 0 || port > 0xFFFF)
    {
        std::fprintf(stderr, "fenra_master_server: the port must be 0 to 65535\n");
        return 2;
    }
    NetworkServices::MasterServer server;
    if (!server.Start(static_cast<uint16_t>(port), bind))
    {
        std::fprintf(stderr, "fenra_master_server: cannot listen on %s:%ld\n", bind.c_str(), port);
        return 1;
    }
    server.SetText(text);
    server.SetDrop(drop);
    std::printf("port %u\n", static_cast<unsigned>(server.GetPort()));
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (s_Stop == 0)
    {
        server.Update();
        NetworkKit::SleepMS(5);
    }
    server.Stop();
    return 0;
}
