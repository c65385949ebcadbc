// The form's field number: the memory variable ZGET, which says the field a form edits next.
#pragma once

namespace kv::screen {

// Reading it declares it as 1 when no screen has.
int fieldNumber();
void setFieldNumber(int n);  // declares it with n
bool fieldNumberDeclared();  // whether a screen (or ZGET, ZPOP) has declared it
void forgetFieldNumber();    // back to undeclared, as before the first screen

}  // namespace kv::screen
