#pragma once
// Our master server, for tests: one table per game type, filled by the row updates of registering hosts and read
// by host-list queries over the kit's table messages. A row's cells 0 to 3 are the server's own (row ID, the
// host's system address, the times it registered and last updated, in seconds since the server started), cells
// 4 to 11 the host row as the host sent it, cell 12 the host's GUID as decimal text.
//
// Answers: 78 with the table, 79 for a game type without a table, 80 for a wrong password, 200 with the ID of a
// new row. Switches make it answer every request with a redirect (201) instead, send a text (202) after every
// answer, or drop every request unanswered. A host's rows go when it disconnects.
//
// Main thread only: Update services the peer.

#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"
#include "Runtime/Network/NetworkKit/NetworkKitTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NetworkServices
{
    class MasterServer
    {
    public:
        /// Over ENet.
        MasterServer();
        explicit MasterServer(std::unique_ptr<NetworkKit::Peer> peer);

        /// Opens the socket; port 0 takes any free one. False when it cannot be opened.
        bool Start(uint16_t port, const std::string& bindAddress = "127.0.0.1", uint16_t maxConnections = 64);
        void Stop();
        /// The port the socket took.
        uint16_t GetPort() const;
        /// Handles every packet waiting.
        void Update();

        // [SECTION] Switches
        void SetRedirect(const NetworkKit::SystemAddress& masterServer, const NetworkKit::SystemAddress& facilitator);
        void ClearRedirect() { m_Redirect.reset(); }
        /// Sent as 202 after every answer; empty sends none.
        void SetText(const std::string& text) { m_Text = text; }
        void SetDrop(bool drop) { m_Drop = drop; }
        /// Requests must carry it; empty accepts any.
        void SetPassword(const std::string& password) { m_Password = password; }

        // [SECTION] What it holds
        const NetworkKit::Table::Table* FindTable(const std::string& gameType) const;
        int32_t GetRowUpdateCount() const { return m_RowUpdates; }
        int32_t GetQueryCount() const { return m_Queries; }
        /// For tests that send the master server's messages by hand.
        NetworkKit::Peer& GetPeer() { return *m_Peer; }
        /// Seconds the server has run, on its peer's clock.
        double Uptime() const;

        /// The table's columns as every table of this server has them.
        static std::vector<NetworkKit::Table::Column> TableColumns();

    private:
        void HandleQuery(const NetworkKit::Packet& packet);
        void HandleRowUpdate(const NetworkKit::Packet& packet);
        void HandleRowRemoval(const NetworkKit::Packet& packet);
        void RemoveRowsOf(const NetworkKit::SystemAddress& address);
        /// True when the request was answered by a redirect or dropped.
        bool Intercepted(const NetworkKit::SystemAddress& sender);
        void Send(const std::vector<uint8_t>& bytes, const NetworkKit::SystemAddress& to);
        void SendNamed(uint8_t id, const std::string& table, const NetworkKit::SystemAddress& to);
        void SendText(const NetworkKit::SystemAddress& to);

        struct Redirect
        {
            NetworkKit::SystemAddress masterServer;
            NetworkKit::SystemAddress facilitator;
        };

        std::unique_ptr<NetworkKit::Peer> m_Peer;
        uint64_t m_StartMS = 0;
        std::map<std::string, NetworkKit::Table::Table> m_Tables;
        uint32_t m_NextRowID = 1;
        std::optional<Redirect> m_Redirect;
        std::string m_Text;
        bool m_Drop = false;
        std::string m_Password;
        int32_t m_RowUpdates = 0;
        int32_t m_Queries = 0;
    };
} // namespace NetworkServices
