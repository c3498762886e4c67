// The requests of the protocol (XeltoProtocol.h) as the server knows them:
// the name of each id for traces and the payload lengths each request
// accepts. A request whose length is not accepted gets no reply.
#pragma once

#include <cstddef>
#include <cstdint>

// "QV_SOCKET_" + the command's word, or "Unknown" for an id without a name.
const char* CommandName(std::uint8_t id);

// True when the id names a request (pushed ids and ids without a row are
// no requests).
bool IsRequest(std::uint8_t id);

// True when the payload (starting with the id) has a length the request
// accepts: a fixed length, or the length its counts, texts and optional
// tails give.
bool AcceptsPayloadLength(const std::uint8_t* payload, std::size_t length);

// True for the requests whose core call runs a modal window until a person
// closes it (the drawing parameters, the scanner's properties, the
// high-level options): the server answers them only then. Programs that
// send requests with nobody at the server's screen (fuzzing, random frames)
// leave them out.
constexpr bool WaitsForAPerson(std::uint8_t id) { return id == 22 || id == 47 || id == 104; }

// Payload lengths of the tails of ids 24 and 58 after their records
// (XeltoProtocol.h): t, t + 1, ... in the order the fields are added.
inline constexpr std::size_t kPositioningTailLengths[] = {0, 1, 2, 10, 11, 12, 16, 17, 18};
// Id 58 accepts only the three longest tails.
inline constexpr std::size_t kFirstExtendedTail = 6;
