// NameFormLib.cpp — a library built under each name form the library loader tries.
extern "C" const char* kv_form_name();

extern "C" const char* kv_form_name() { return KV_FORM_NAME; }
