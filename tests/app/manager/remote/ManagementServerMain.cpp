// The management server as a program, to drive a manager by hand: makes a
// test CA and a server certificate, listens on a free loopback port and
// takes commands on its standard input.
#include "ManagementServer.h"
#include "TestCertificates.h"

#include <QCoreApplication>

#include <iostream>
#include <sstream>

namespace
{
// Printed for "help", which has no branch of its own, and for any line the dispatch does not
// accept. A known command with too few words, such as "action 4", ends here as well.
void Help()
{
    std::cout
        << "commands:\n"
           "  action <id> <unique id> [message [parameter ...]]  queue an action for the pings\n"
           "  once <id> <unique id> [message [parameter ...]]    the same, handed out by one ping only\n"
           "  code <registration code>                           Register's answer (1, -1, -2, -3, ...)\n"
           "  password <text>                                    the certificate password (empty: random)\n"
           "  reject <status>                                    status for refused certificates (403)\n"
           "  revoke-all on|off                                  refuse every certificate\n"
           "  enroll <reply text>                                enrolment's answer\n"
           "  fault <operation> soap|empty|notxml|stall|close|<status> [times]\n"
           "  release                                            let stalled replies go\n"
           "  journal                                            the requests so far\n"
           "  pending | acked                                    the action queue, the acknowledgements\n"
           "  quit\n";
}

// Splits at runs of whitespace and knows no quoting, so an action's message and each of its
// parameters are single words. A blank line gives an empty vector, which the main loop skips.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the server and so destroyed after it; the CA file printed in the banner
    // comes from this object.
    tbmtest::TestCertificates certificates;
    tbmtest::ManagementServer server(certificates.ServerCert(), certificates.ServerKey(),
                                     certificates.CaFile(), certificates.CaKey());
    // The port is picked at run time, so the user learns the address for TRMC_URL from this
    // banner.
    std::cout << "management server on " << server.Address() << "\n"
              << "trust this CA: " << certificates.CaFile() << "\n"
              << "set TRMC_URL to " << server.Address() << "; \"help\" lists the commands" << std::endl;
    // The comma operator prints and flushes the prompt before each read, and getline's result is
    // the loop condition. End of input therefore leaves the loop just as "quit" does.
    for (std::string line; std::cout << "> " << std::flush, std::getline(std::cin, line);)
    {
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        const std::string& command = words[0];
        if (command == "quit")
            break;
        // The size check guards words[1] and words[2]. The message and the parameters may be left
        // out.
        if ((command == "action" || command == "once") && words.size() >= 3)
        {
            tbmtest::ManagementServer::Action action;
            action.id = std::atoi(words[1].c_str());
            action.uniqueId = words[2];
            action.message = words.size() > 3 ? words[3] : std::string();
            // Parameters start at the fifth word. The clamp keeps the iterator inside the vector:
            // "action 4 u4" has three words, so begin() + 3 is end() and the list is empty, while
            // "action 4 u4 hi a b" gives "a" and "b".
            action.parameters.assign(words.begin() + std::min<std::size_t>(4, words.size()), words.end());
            action.once = command == "once";
            server.Enqueue(action);
        }
        else if (command == "code" && words.size() == 2)
            server.SetRegistrationCode(words[1]);
        else if (command == "password")
            server.SetCertificatePassword(words.size() > 1 ? words[1] : std::string());
        else if (command == "reject" && words.size() == 2)
            server.SetRejectionStatus(std::atoi(words[1].c_str()));
        else if (command == "revoke-all" && words.size() == 2)
            server.RevokeAll(words[1] == "on");
        else if (command == "enroll" && words.size() >= 2)
            server.SetEnrolmentReply(line.substr(line.find(words[1])));
        else if (command == "fault" && words.size() >= 3)
        {
            tbmtest::ManagementServer::Fault fault;
            const std::string& kind = words[2];
            using Kind = tbmtest::ManagementServer::FaultKind;
            // A word that names no kind falls through to Status, which is how a bare number is
            // accepted: "fault Ping 503 2" makes the next two pings fail with 503.
            fault.kind = kind == "soap"     ? Kind::SoapFault
                         : kind == "empty"  ? Kind::EmptyBody
                         : kind == "notxml" ? Kind::NotXml
                         : kind == "stall"  ? Kind::Stall
                         : kind == "close"  ? Kind::Close
                                            : Kind::Status;
            // Read from the same word as the kind, so it carries a number for Status alone; "soap"
            // and the other names give 0.
            fault.status = std::atoi(kind.c_str());
            // One failure unless a count is given. With -1 the fault stays for the session, since
            // no command here calls ClearFaults; "release" lets go of stalled replies but leaves
            // the queued faults.
            fault.times = words.size() > 3 ? std::atoi(words[3].c_str()) : 1;
            server.FailNext(words[1], fault);
        }
        else if (command == "release")
            server.ReleaseStalls();
        else if (command == "journal")
            for (const auto& call : server.Journal())
            {
                std::cout << call.path << " " << call.operation;
                for (const auto& parameter : call.parameters)
                    std::cout << " " << parameter.first << "=" << parameter.second;
                // The fingerprint decides whether a certificate came with the request; the subject
                // name is just what gets printed for it.
                std::cout << (call.fingerprint.empty() ? " (no certificate)" : " cert " + call.certificate)
                          << "\n";
            }
        else if (command == "pending")
            for (const auto& action : server.Pending())
                std::cout << action.id << " " << action.uniqueId << " " << action.message << "\n";
        else if (command == "acked")
            for (const auto& line2 : server.Acknowledged())
                std::cout << line2 << "\n";
        else
            Help();
    }
    return 0;
}
