// The BBS's binary files: field types, their byte encodings, display, and the three records.
#pragma once

#include <cstdint>
#include <string>

#include "lang/Units.hpp"

namespace WC_Type {

void Start();
extern lang::Unit Unit;

enum class WC_Long_Integer : std::int32_t {};

struct WC_User_Record {
    WC_Long_Integer SubscriptionBalance{0};
};

void Read_User_Record(WC_User_Record& item);
void Write_User_Record(const WC_User_Record& item, const std::string& file_name);

} // namespace WC_Type
