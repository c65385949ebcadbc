/*
 * Keeps the field number as an optional in the editor state, so undeclared stays distinct from any
 * number set.
 */
#include "screen/field_number.h"

#include "screen/runtime.h"

namespace kv::screen {

int fieldNumber() {
  EditorState& ed = rt().editor;
  if (!ed.fieldNo) ed.fieldNo = 1;
  return *ed.fieldNo;
}

void setFieldNumber(int n) { rt().editor.fieldNo = n; }
bool fieldNumberDeclared() { return rt().editor.fieldNo.has_value(); }
void forgetFieldNumber() { rt().editor.fieldNo.reset(); }

}  // namespace kv::screen
