/*
 * Runs a Python HTTP server as a child process, learns its port from the first line it prints and
 * stops it when the object goes out of scope. Two pipes join the constructor to the child: one
 * brings the port line back, the other is held open for as long as the server should run. A start
 * that fails adds a test failure without throwing and leaves the port at 0, so the test itself
 * goes on.
 */
#pragma once
// Test helper: the web-request tests' HTTP server (PlatformDependent/Linux/CurlWWWTestServer.py) in a child
// process, on a free port of the loopback interface.

#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// It stops when we close its standard input, which also happens when this process dies.
class TestWebServer
{
public:
    explicit TestWebServer(const std::vector<std::string>& arguments = {})
    {
        int output[2];
        int input[2];
        // Close-on-exec keeps our pipe ends out of the child: if it held its own copy of input[1],
        // it would never see its standard input end.
        if (pipe2(output, O_CLOEXEC) != 0 || pipe2(input, O_CLOEXEC) != 0)
        {
            ADD_FAILURE() << "no pipes for the test server";
            return;
        }
        std::vector<std::string> words = {"python3", std::string(FENRA_SOURCE_DIR) +
                                                         "/PlatformDependent/Linux/CurlWWWTestServer.py"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // These pointers lead into words, which must stay unchanged until the spawn.
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        const int spawned = posix_spawnp(&m_Pid, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With our copies of the child's ends closed, a child that exits early ends the wait in
        // ReadPort at once.
        close(input[0]);
        close(output[1]);
        m_Input = input[1];
        if (spawned != 0)
        {
            m_Pid = -1;
            close(output[0]);
            ADD_FAILURE() << "could not start python3 for the test server";
            return;
        }
        m_Port = ReadPort(output[0]);
        close(output[0]);
        if (m_Port == 0)
            ADD_FAILURE() << "the test server did not say its port within 60 s";
    }

    ~TestWebServer()
    {
        if (m_Input >= 0)
            close(m_Input);
        if (m_Pid <= 0)
            return;
        // Allows 500 waits of 0.01 s, about 5 s, for a normal exit; after a kill, the blocking
        // waitpid still has to reap the child.
        for (int i = 0; i < 500; ++i)
        {
            if (waitpid(m_Pid, nullptr, WNOHANG) == m_Pid)
                return;
            Thread::Sleep(0.01);
        }
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
    }

    int Port() const { return m_Port; }
    std::string Url(const std::string& target, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_Port) + target;
    }

private:
    static int ReadPort(int descriptor)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        {
            // Waiting at most 100 ms at a time lets the loop check its deadline even when nothing
            // arrives.
            pollfd ready{descriptor, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[64];
            const ssize_t count = read(descriptor, buffer, sizeof(buffer));
            if (count <= 0)
                break;
            line.append(buffer, size_t(count));
        }
        return std::atoi(line.c_str());
    }

    pid_t m_Pid = -1;
    int m_Input = -1;
    int m_Port = 0;
};
