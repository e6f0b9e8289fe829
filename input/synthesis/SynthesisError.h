// The error that ends a synthesis run. Every step of the equation synthesis
// throws it with the message that the driver shows; the driver catches it,
// reports the text and ends the run as failed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class ESynthesisError : public std::runtime_error {
 public:
  explicit ESynthesisError(const std::string& Message) : std::runtime_error(Message) {}
  // A refusal the user meets: language text Id with its places filled.
  ESynthesisError(int32_t Id, const std::vector<std::string>& Args);
};
