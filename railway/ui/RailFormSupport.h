#pragma once

// Small helpers the railway forms share.

#include <QObject>
#include <QString>
#include <string>

namespace RailForms {

inline QString Q(const std::string& S) { return QString::fromStdString(S); }
inline std::string S(const QString& Q) { return Q.toStdString(); }

// The widget with its object name set (the tests find the controls by it).
template <class T>
T* Named(T* W, const char* Name) {
  W->setObjectName(Name);
  return W;
}

// A file name as typed: spaces around it and one pair of quotes go.
inline std::string Unquoted(std::string T) {
  while (!T.empty() && T.front() == ' ') T.erase(T.begin());
  while (!T.empty() && T.back() == ' ') T.pop_back();
  if (T.size() >= 2 && T.front() == '"' && T.back() == '"') T = T.substr(1, T.size() - 2);
  return T;
}

}  // namespace RailForms
