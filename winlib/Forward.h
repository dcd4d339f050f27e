// Forward.h — forward declarations of the window library's classes.
// Headers include this instead of each other wherever a pointer or reference is enough.
#pragma once

namespace kelvory::winlib {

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
template<class Signature>
class TEvent;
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

} // namespace kelvory::winlib

// Controls, forms, menus and the window services (Controls.h, Forms.h, Menus.h, StdCtrls.h,
// ExtCtrls.h).
namespace kelvory::winlib {

struct TMessage;
class TWindowHook;
class TControl;
class TWinControl;
class TGraphicControl;
class TCustomControl;
class TScrollingWinControl;
class TScrollBox;
class TCustomForm;
class TForm;
class TApplication;
class TScreen;
class TMenuItem;
class TMenu;
class TMainMenu;
class TPopupMenu;
class TCustomLabel;
class TLabel;
class TCustomEdit;
class TEdit;
class TCustomMemo;
class TMemo;
class TButtonControl;
class TButton;
class TCustomCheckBox;
class TCheckBox;
class TRadioButton;
class TCustomListBox;
class TListBox;
class TCustomComboBox;
class TComboBox;
class TScrollBar;
class TCustomGroupBox;
class TGroupBox;
class TCustomPanel;
class TPanel;
class TBevel;
class TShape;
class TPaintBox;
class TImage;
class TTimer;
class TSplitter;
class TSpeedButton;
class TBitBtn;
class TWindowOverlay;
class TDialogService;

} // namespace kelvory::winlib

// Data classes and graphics objects.
namespace kelvory::winlib {

class TStrings;
class TStringList;
class TBits;
class TStream;
class THandleStream;
class TFileStream;
class TCustomMemoryStream;
class TMemoryStream;
class TResourceStream;
class TParser;
class TGraphicsObject;
class TFont;
class TPen;
class TBrush;
class TCanvas;
class TGraphic;
class TBitmap;
class TIcon;
class TJPEGImage;
class TMetafile;
class TPicture;
struct TPoint;
struct TRect;

} // namespace kelvory::winlib
