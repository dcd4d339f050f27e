// Forward.h — forward declarations of the window library's classes.
// Headers include this instead of each other wherever a pointer or reference is enough.
#pragma once

namespace winlib {

class TObject;
class TClass;
class TClassMembers;
class TClassRegistry;
class TLiveObjects;
class TTypeInfo;
struct TPropInfo;
class TMethod;
struct TPublishedMethod;
class TScriptMethod;
template<class Signature> class TEvent;
class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
class TOwnedCollection;
class TFiler;
class TReader;
class TWriter;
class TComponentReader;
class TComponentWriter;
class Exception;

} // namespace winlib
