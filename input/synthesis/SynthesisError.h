// The error that ends a synthesis run. Every step of the equation synthesis
// throws it with the message that the driver shows; the driver catches it,
// reports the text and ends the run as failed.
#pragma once

#include <stdexcept>
#include <string>

class ESynthesisError : public std::runtime_error {
 public:
  explicit ESynthesisError(const std::string& Message) : std::runtime_error(Message) {}
};
