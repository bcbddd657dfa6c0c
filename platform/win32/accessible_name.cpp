// A control's MSAA object: the system's own, with the name and description the program gives.
#include "platform/win32/accessible_name.h"

#include <commctrl.h>
#include <oleacc.h>

#include <new>
#include <string>
#include <utility>

namespace platform::win32 {
namespace {

// This id, together with NamedControlProc, identifies the subclass to SetWindowSubclass and
// RemoveWindowSubclass.
constexpr UINT_PTR kAccessibleSubclass = 3;
// The window property holds the control's Names pointer, which is how NamesOf finds it again.
constexpr wchar_t kNamesProperty[] = L"LetterloomAccessibleNames";

// Each instance belongs to one control. It is allocated in NamesOf and freed in NamedControlProc
// on WM_NCDESTROY.
struct Names {
  std::wstring name;
  std::wstring description;
};

// Only the VT_I4 CHILDID_SELF variant counts as the control itself. Any child id, or any other
// variant type, goes to the system's object.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Allocates with an explicit length, and the client frees the BSTR. A null out gives E_POINTER,
// and a failed allocation gives E_OUTOFMEMORY.
HRESULT Answer(const std::wstring& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The system's object for the control, every call passed on, but for the
// name and description of the control itself.
class NamedAccessible final : public IAccessible {
 public:
  // Takes over one reference on inner, which the destructor releases. The names are copied, so
  // later changes reach only objects made after them.
  NamedAccessible(IAccessible* inner, Names names) : m_inner(inner), m_names(std::move(names)) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (out == nullptr) return E_POINTER;
    // These three interfaces return this object, so calls through them reach the overrides. Any
    // other interface is the inner object's own, which bypasses the names.
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, __uuidof(IDispatch)) || IsEqualIID(id, __uuidof(IAccessible))) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    return m_inner->QueryInterface(id, out);  // IOleWindow, IEnumVARIANT: the system's
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_count)); }
  // Deletes the object when the last reference goes. The destructor then releases the inner
  // object.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&m_count);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return m_inner->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return m_inner->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return m_inner->GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
    return m_inner->Invoke(member, id, locale, flags, parameters, result, exception, argumentError);
  }

  // IAccessible: the name and description of the control itself are ours.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    // An empty name falls back to the system's own name for the control.
    if (IsSelf(child) && !m_names.name.empty()) return Answer(m_names.name, name);
    return m_inner->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (IsSelf(child) && !m_names.description.empty()) return Answer(m_names.description, description);
    return m_inner->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_inner->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return m_inner->get_accChildCount(count); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return m_inner->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return m_inner->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return m_inner->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return m_inner->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return m_inner->get_accHelp(child, help); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return m_inner->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return m_inner->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return m_inner->get_accFocus(child); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return m_inner->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return m_inner->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return m_inner->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    return m_inner->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return m_inner->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return m_inner->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return m_inner->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return m_inner->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return m_inner->put_accValue(child, value);
  }

 private:
  // A private destructor means the object can only be destroyed through Release.
  ~NamedAccessible() { m_inner->Release(); }

  // Starts at 1 for the reference held by NamedControlProc, which it drops right after
  // LresultFromObject.
  LONG m_count = 1;
  IAccessible* m_inner;
  Names m_names;
};

LRESULT CALLBACK NamedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
  // data is the Names pointer that NamesOf passed to SetWindowSubclass.
  auto* names = reinterpret_cast<Names*>(data);
  // The cast compares the low 32 bits, where the negative OBJID_CLIENT lies, whatever the upper
  // half of a 64-bit lParam holds.
  if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
    // IIDs by __uuidof: mingw's IID_IAccessible is an import of oleacc.dll's
    // data, whose address, taken without dllimport, is no GUID.
    IAccessible* inner = nullptr;
    if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&inner)))) {
      // The Names are copied, so the object stays valid after the control frees its own. If
      // allocation fails, inner is released and the message goes to DefSubclassProc, which answers
      // with the system's object without our names.
      auto* named = new (std::nothrow) NamedAccessible(inner, *names);
      if (named == nullptr) {
        inner->Release();
      } else {
        // LresultFromObject takes its own reference, so the Release that follows leaves the
        // object's lifetime with the client.
        const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, named);
        named->Release();
        return result;
      }
    }
  }
  // WM_NCDESTROY is the control's last message. The subclass, the property and the Names are all
  // dropped here, and the message still reaches DefSubclassProc.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(control, &NamedControlProc, kAccessibleSubclass);
    RemovePropW(control, kNamesProperty);
    delete names;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

// The control's names, found again through a window property (mingw's
// comctl32 has no GetWindowSubclass).
Names* NamesOf(HWND control, bool make) {
  // Reusing the existing Names means repeated Set calls never stack a second subclass.
  if (auto* names = static_cast<Names*>(GetPropW(control, kNamesProperty))) return names;
  if (!make) return nullptr;
  auto* names = new (std::nothrow) Names;
  if (names == nullptr) return nullptr;
  // The property is set before the subclass. Each failure undoes the steps before it, so no
  // half-made state remains.
  if (!SetPropW(control, kNamesProperty, names)) {
    delete names;
    return nullptr;
  }
  if (!SetWindowSubclass(control, &NamedControlProc, kAccessibleSubclass, reinterpret_cast<DWORD_PTR>(names))) {
    RemovePropW(control, kNamesProperty);
    delete names;
    return nullptr;
  }
  return names;
}

}  // namespace

void SetAccessibleName(HWND control, const std::wstring& name) {
  // If the property or the subclass cannot be set, the name is dropped without any error.
  if (Names* names = NamesOf(control, true)) names->name = name;
}

void SetAccessibleDescription(HWND control, const std::wstring& description) {
  if (Names* names = NamesOf(control, true)) names->description = description;
}

std::wstring AccessibleNameOf(HWND control) {
  // Passing false means a lookup never creates the property or the subclass.
  const Names* names = NamesOf(control, false);
  return names != nullptr ? names->name : std::wstring();
}

}  // namespace platform::win32
