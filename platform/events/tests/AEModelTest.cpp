// The class library's model objects on a small model: an application with
// disks, folders and files, addressed by specifiers and driven by events
// sent to this program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/events/LModelDirector.h"
#include "platform/events/LModelProperty.h"
#include "platform/events/tests/AETestSupport.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/ToolboxException.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using aetest::ErrorNumber;
using aetest::MakeLong;
using aetest::MakeText;
using aetest::MakeType;
using aetest::Owned;
using aetest::Spec;
using aetest::Text;

constexpr DescType cDisk = 'Disk', cFolder = 'Fold', cFile = 'File';
constexpr DescType pSize = 'ptsz', pLabel = 'labl';

// One item of the model: a name, an ID and items inside it.
class Item : public LModelObject {
 public:
  // Hands super to the base class but does not enter the new item in its container's fItems. Add
  // does both, so an item made any other way knows its container without being found in it.
  Item(LModelObject* super, DescType kind, std::string name, SInt32 id)
      : LModelObject(super, kind), fName(std::move(name)), fID(id) {}

  // The returned pointer is borrowed, because fItems owns the item. It stays valid when the vector
  // grows, since only the unique_ptr moves and not the Item. That matters because each child holds
  // `this` as its super model.
  Item* Add(DescType kind, const std::string& name, SInt32 id) {
    fItems.push_back(std::make_unique<Item>(this, kind, name, id));
    return fItems.back().get();
  }

  // Counts direct items only, without descending. For disk "Work" that gives 1 for cFile (readme,
  // not the three files in "Docs") and 3 for typeWildCard.
  SInt32 CountSubModels(DescType kind) const override {
    SInt32 n = 0;
    for (const auto& i : fItems) n += kind == typeWildCard || i->GetModelKind() == kind;
    return n;
  }
  // Positions start at 1. The && keeps the countdown from running for items of another kind, so
  // folder 2 of "Work" goes 2 to 1 at "Docs" and 1 to 0 at "Src". Zero or a negative position
  // never reaches 0 and ends in the throw, so a position counted from the end must be turned into
  // a positive one before this call.
  void GetSubModelByPosition(DescType kind, SInt32 position, AEDesc& outToken) const override {
    for (const auto& i : fItems)
      if ((kind == typeWildCard || i->GetModelKind() == kind) && --position == 0) return PutInToken(i.get(), outToken);
    ThrowOSErr(errAENoSuchObject);
  }
  // Unlike the lookup by position, this one has no wildcard: kind and ID must both match.
  void GetSubModelByUniqueID(DescType kind, const AEDesc& key, AEDesc& outToken) const override {
    Owned id;
    // A key that cannot become a long, such as the text "x", matches no item, so it is reported as
    // a missing object and not as a coercion error.
    if (AECoerceDesc(&key, typeSInt32, &id) != noErr) ThrowOSErr(errAENoSuchObject);
    SInt32 want = 0;
    AEGetDescData(&id, &want, 4);
    for (const auto& i : fItems)
      if (i->GetModelKind() == kind && i->fID == want) return PutInToken(i.get(), outToken);
    ThrowOSErr(errAENoSuchObject);
  }
  // Writes a Pascal string: a length byte, then the characters, with no terminator. "Work" becomes
  // 4, W, o, r, k, and the application's empty name becomes a single 0. The name must fit the 255
  // characters that a Str255 can hold.
  StringPtr GetModelName(Str255 out) const override {
    out[0] = UInt8(fName.size());
    std::copy(fName.begin(), fName.end(), out + 1);
    return out;
  }
  bool AEPropertyExists(DescType p) const override {
    return p == pID || p == pSize || p == pLabel || LModelObject::AEPropertyExists(p);
  }
  // The three properties handled here ignore the requested type and come out in the type they are
  // kept in. Turning them into what the sender asked for happens after this method returns, which
  // is how a size of 1234 can reach a reply as the text "1234".
  void GetAEProperty(DescType p, const AEDesc& requested, AEDesc& out) const override {
    if (p == pID) ThrowIfOSErr(AECreateDesc(typeSInt32, &fID, 4, &out));
    else if (p == pSize) ThrowIfOSErr(AECreateDesc(typeSInt32, &fSize, 4, &out));
    else if (p == pLabel) ThrowIfOSErr(AECreateDesc(typeText, fLabel.data(), Size(fLabel.size()), &out));
    else LModelObject::GetAEProperty(p, requested, out);
  }
  // Coerces before storing, so a size may arrive as text: "77" is stored as 77. pID has no branch
  // here although AEPropertyExists knows it, so setting it is left to the base class.
  void SetAEProperty(DescType p, const AEDesc& value, AEDesc& reply) override {
    if (p == pSize) {
      Owned v;
      ThrowIfOSErr(AECoerceDesc(&value, typeSInt32, &v));
      AEGetDescData(&v, &fSize, 4);
    } else if (p == pLabel) {
      Owned v;
      ThrowIfOSErr(AECoerceDesc(&value, typeText, &v));
      std::string text = Text(&v);
      // Thrown before the assignment, so a refused label leaves the old one in place. Eight
      // characters still pass.
      if (text.size() > 8) throw ToolboxException('nilP', "The label is longer than 8 characters.");
      fLabel = text;
    } else {
      LModelObject::SetAEProperty(p, value, reply);
    }
  }

  std::string fName;
  SInt32 fID;
  SInt32 fSize = 0;
  std::string fLabel;
  // Owns the items. Their order here is the order that positions count in.
  std::vector<std::unique_ptr<Item>> fItems;
  std::vector<SInt32> fEvents;  // event numbers handled by the application
};

class Application : public Item {
 public:
  Application() : Item(nullptr, cApplication, "", 0) {}
  // Notes the number before deciding anything, so fEvents also gets the events passed on to the
  // base class. 10001 ends here with the reply and result untouched.
  void HandleAppleEvent(const AppleEvent& e, AppleEvent& r, AEDesc& result, SInt32 number) override {
    fEvents.push_back(number);
    if (number == 10001) return;
    Item::HandleAppleEvent(e, r, result, number);
  }
};

// Application
//   Disk "Work" (ID 1): Fold "Docs" (10): File "a" (100), File "b" (101), File "c" (102)
//                       Fold "Src" (11),  File "readme" (42)
//   Disk "Spare" (ID 2)
class AEModel : public ::testing::Test {
 protected:
  // The order of the Add calls fixes the positions that the tests ask for. In "Work", readme is
  // added third but is file 1, because folders are not counted among files.
  void SetUp() override {
    fWork = fApp.Add(cDisk, "Work", 1);
    fDocs = fWork->Add(cFolder, "Docs", 10);
    fA = fDocs->Add(cFile, "a", 100);
    fDocs->Add(cFile, "b", 101);
    fC = fDocs->Add(cFile, "c", 102);
    fSrc = fWork->Add(cFolder, "Src", 11);
    fReadme = fWork->Add(cFile, "readme", 42);
    fReadme->fSize = 1234;
    fSpare = fApp.Add(cDisk, "Spare", 2);
    fDirector = std::make_unique<LModelDirector>(&fApp);
  }
  // Property objects made while resolving have an item of fApp as their super model. They are
  // finalized here, while those items still exist, because fApp is destroyed only with the
  // fixture.
  void TearDown() override {
    fDirector.reset();
    LModelObject::FinalizeLazies();
  }

  // disk "Work"
  static void WorkDisk(AEDesc* out) {
    AEDesc name;
    MakeText("Work", &name);
    // With no container given, the disk is looked up in the application itself.
    Spec(cDisk, nullptr, formName, &name, out);
  }
  // Resolves to the model object, or answers the error.
  static OSErr Resolve(AEDesc* spec, LModelObject** model) {
    // The token ends with this function, but callers go on using *model. Items live as long as
    // fApp, and a lazy property object lives until FinalizeLazies. On an error *model becomes
    // null, so a pointer left from an earlier call cannot satisfy a later comparison.
    Owned token;
    OSErr err = AEResolve(spec, kAEIDoMinimum, &token);
    *model = err == noErr ? LModelObject::GetModelFromToken(token.d) : nullptr;
    return err;
  }
  // Sends 'core' event to this program and waits for the reply.
  static void SendCore(AEEventID id, AEDesc* direct, AppleEvent* reply, const AEDesc* rtyp = nullptr,
                       const AEDesc* data = nullptr) {
    Owned event;
    aetest::NewSelfEvent(kAECoreSuite, id, &event);
    AEPutParamDesc(&event, keyDirectObject, direct);
    if (rtyp) AEPutParamDesc(&event, keyAERequestedType, rtyp);
    if (data) AEPutParamDesc(&event, keyAEData, data);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on to look at
    // the reply. ASSERT macros also require the function to return void.
    ASSERT_EQ(AESend(&event, reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
  }
  // property `p` of `of`
  static void Property(DescType p, AEDesc* of, AEDesc* out) {
    AEDesc key;
    MakeType(p, &key);
    Spec(cProperty, of, formPropertyID, &key, out);
  }

  // Declared before fDirector, which holds its address, so the director is destroyed first. Each
  // test gets a new fixture, so sizes and labels set in one test do not reach another.
  Application fApp;
  Item *fWork, *fDocs, *fA, *fC, *fSrc, *fReadme, *fSpare;
  std::unique_ptr<LModelDirector> fDirector;
};

TEST_F(AEModel, SpecifiersResolveByNamePositionIDAndProperty) {
  LModelObject* m = nullptr;
  {
    Owned s;
    WorkDisk(&s);
    ASSERT_EQ(Resolve(&s, &m), noErr);
    EXPECT_EQ(m, fWork);
  }
  {
    Owned s;  // disk "work": names compare without case
    AEDesc name;
    MakeText("wORK", &name);
    Spec(cDisk, nullptr, formName, &name, &s);
    ASSERT_EQ(Resolve(&s, &m), noErr);
    EXPECT_EQ(m, fWork);
  }
  {
    Owned disk, s;  // folder 2 of disk "Work"
    WorkDisk(&disk);
    AEDesc two;
    MakeLong(2, &two);
    Spec(cFolder, &disk, formAbsolutePosition, &two, &s);
    ASSERT_EQ(Resolve(&s, &m), noErr);
    EXPECT_EQ(m, fSrc);
  }
  {
    Owned disk, folder, s;  // file -1 of folder "Docs" of disk "Work"
    WorkDisk(&disk);
    AEDesc docs, last;
    MakeText("Docs", &docs);
    Spec(cFolder, &disk, formName, &docs, &folder);
    // "Docs" holds three files, so -1 stands for position 3, which is "c".
    MakeLong(-1, &last);
    Spec(cFile, &folder, formAbsolutePosition, &last, &s);
    ASSERT_EQ(Resolve(&s, &m), noErr);
    EXPECT_EQ(m, fC);
  }
  {
    Owned disk, s;  // file ID 42 of disk 1
    AEDesc one, id;
    MakeLong(1, &one);
    Spec(cDisk, nullptr, formAbsolutePosition, &one, &disk);
    MakeLong(42, &id);
    Spec(cFile, &disk, formUniqueID, &id, &s);
    ASSERT_EQ(Resolve(&s, &m), noErr);
    EXPECT_EQ(m, fReadme);
  }
  {
    Owned disk, s;  // first disk, by ordinal
    // The ordinal passed is kAELast, so the disk expected is the second of the two, "Spare".
    OSType first = kAELast;
    AEDesc ord;
    AECreateDesc(typeAbsoluteOrdinal, &first, 4, &ord);
    Spec(cDisk, nullptr, formAbsolutePosition, &ord, &s);
    ASSERT_EQ(Resolve(&s, &m), noErr);
    EXPECT_EQ(m, fSpare);
  }
  {
    Owned disk, s;  // property 'ptsz' of disk "Work": a property object of the disk
    WorkDisk(&disk);
    Property(pSize, &disk, &s);
    ASSERT_EQ(Resolve(&s, &m), noErr);
    // Resolve answers the base type. The cast proves that a property object was made, and not that
    // the disk itself was returned.
    auto* property = dynamic_cast<LModelProperty*>(m);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetPropertyID(), pSize);
    EXPECT_EQ(property->GetSuperModel(), fWork);
    EXPECT_TRUE(property->IsLazy());
  }
  // The null specifier is the application.
  AEDesc null;
  AEInitializeDesc(&null);
  ASSERT_EQ(Resolve(&null, &m), noErr);
  EXPECT_EQ(m, &fApp);
}

TEST_F(AEModel, UnknownItemsGiveNoSuchObject) {
  auto name = [](const char* n) {
    AEDesc d;
    MakeText(n, &d);
    return d;
  };
  auto index = [](SInt32 i) {
    AEDesc d;
    MakeLong(i, &d);
    return d;
  };
  // One lookup that must fail. inWork chooses between disk "Work" and the application as the
  // container, and `what` names the case in a failure message.
  struct Case {
    const char* what;
    DescType cls;
    bool inWork;
    DescType form;
    AEDesc key;
  };
  // The positions lie just outside what exists: with two disks, 3 is one past the end and -3 one
  // before the start. "Work" has one file of its own, so file 2 fails even though the "Docs"
  // folder inside it holds three more.
  Case cases[] = {
      {"disk \"Nope\"", cDisk, false, formName, name("Nope")},
      {"disk 3", cDisk, false, formAbsolutePosition, index(3)},
      {"disk 0", cDisk, false, formAbsolutePosition, index(0)},
      {"disk -3", cDisk, false, formAbsolutePosition, index(-3)},
      {"file 2 of disk Work", cFile, true, formAbsolutePosition, index(2)},
      {"file ID 999 of disk Work", cFile, true, formUniqueID, index(999)},
      {"folder ID \"x\"", cFolder, true, formUniqueID, name("x")},
      {"property 'zzzz' of disk Work", cProperty, true, formPropertyID, index('zzzz')},
  };
  for (Case& c : cases) {
    Owned container, s;
    if (c.inWork) WorkDisk(&container);
    Spec(c.cls, c.inWork ? &container.d : nullptr, c.form, &c.key, &s);
    LModelObject* m = nullptr;
    EXPECT_EQ(Resolve(&s, &m), errAENoSuchObject) << c.what;
  }
  // Not a specifier at all.
  Owned text;
  // The same text works as a key inside a specifier. Sent bare it is not a specifier, so the error
  // differs from that of a failed lookup.
  MakeText("Work", &text);
  LModelObject* m = nullptr;
  EXPECT_EQ(Resolve(&text, &m), errAENotAnObjSpec);
}

TEST_F(AEModel, GetDataAndSetDataWithRequestedTypes) {
  // The director took the class library's entries from the system file.
  EXPECT_EQ(fDirector->EventNumberOf(kAECoreSuite, kAEGetData), ae_GetData);
  EXPECT_EQ(fDirector->EventNumberOf(kAECoreSuite, kAEGetDataSize), ae_GetDataSize);
  EXPECT_EQ(fDirector->EventNumberOf(kAECoreSuite, kAESetData), ae_SetData);

  // Builds property 'ptsz' of file ID 42 of disk "Work". The same specifier serves for reading,
  // setting and asking the size.
  auto readmeSize = [](AEDesc* out) {
    Owned disk, file;
    WorkDisk(&disk);
    AEDesc id;
    MakeLong(42, &id);
    Spec(cFile, &disk, formUniqueID, &id, &file);
    Property(pSize, &file, out);
  };
  {
    Owned spec, reply;
    readmeSize(&spec);
    SendCore(kAEGetData, &spec, &reply);
    EXPECT_EQ(ErrorNumber(&reply), 0);
    SInt32 v = 0;
    DescType type = 0;
    // The wildcard takes the value without coercion, so `type` shows what the handler really put
    // in the reply.
    ASSERT_EQ(AEGetParamPtr(&reply, keyDirectObject, typeWildCard, &type, &v, 4, nullptr), noErr);
    EXPECT_EQ(type, typeSInt32);
    EXPECT_EQ(v, 1234);
  }
  {
    Owned spec, reply, rtyp, direct;  // as text
    readmeSize(&spec);
    MakeType(typeText, &rtyp);
    SendCore(kAEGetData, &spec, &reply, &rtyp);
    ASSERT_EQ(AEGetParamDesc(&reply, keyDirectObject, typeWildCard, &direct), noErr);
    EXPECT_EQ(direct.d.descriptorType, typeText);
    EXPECT_EQ(Text(&direct), "1234");
  }
  {
    Owned spec, reply, rtyp;  // no requested type works
    readmeSize(&spec);
    // A type that the value cannot be supplied in gives an error, not the value in its own type.
    MakeType(typeBoolean, &rtyp);
    SendCore(kAEGetData, &spec, &reply, &rtyp);
    EXPECT_EQ(ErrorNumber(&reply), errAECantSupplyType);
  }
  {
    Owned spec, reply, data;  // set it, then read it back as a short
    readmeSize(&spec);
    MakeText("77", &data);
    SendCore(kAESetData, &spec, &reply, nullptr, &data);
    EXPECT_EQ(ErrorNumber(&reply), 0);
    // Looks at the model directly, so a reply without an error is not taken as proof that the
    // value was stored.
    EXPECT_EQ(fReadme->fSize, 77);
    Owned reply2, rtyp;
    MakeType(typeSInt16, &rtyp);
    SendCore(kAEGetData, &spec, &reply2, &rtyp);
    SInt16 v = 0;
    DescType type = 0;
    ASSERT_EQ(AEGetParamPtr(&reply2, keyDirectObject, typeWildCard, &type, &v, 2, nullptr), noErr);
    EXPECT_EQ(type, typeSInt16);
    EXPECT_EQ(v, 77);
    Owned reply3;
    SendCore(kAEGetDataSize, &spec, &reply3);
    SInt32 size = 0;
    AEGetParamPtr(&reply3, keyDirectObject, typeSInt32, nullptr, &size, 4, nullptr);
    // The size is that of the stored long, 4 bytes, not of the 2-byte short requested just before.
    EXPECT_EQ(size, 4);
  }
  {
    Owned disk, spec, reply, data;  // the ID cannot be set
    WorkDisk(&disk);
    Property(pID, &disk, &spec);
    MakeLong(5, &data);
    // The specifier resolves, because the property exists. It is the set that fails, hence a
    // different error from that of an unknown item.
    SendCore(kAESetData, &spec, &reply, nullptr, &data);
    EXPECT_EQ(ErrorNumber(&reply), errAENotModifiable);
  }
  {
    Owned disk, spec, reply;  // unknown items answer -1728
    AEDesc name;
    MakeText("Nope", &name);
    // The missing part is the container, so the lookup fails before the property is reached.
    Spec(cDisk, nullptr, formName, &name, &disk);
    Property(pSize, &disk, &spec);
    SendCore(kAEGetData, &spec, &reply);
    EXPECT_EQ(ErrorNumber(&reply), errAENoSuchObject);
  }
  // The temporary property objects are gone after each event.
  Owned disk, spec;
  WorkDisk(&disk);
  Property(pSize, &disk, &spec);
  LModelObject* m = nullptr;
  ASSERT_EQ(Resolve(&spec, &m), noErr);
  Owned token;
  // Resolve's own token is gone, so a second one is made while the object still exists. After
  // FinalizeLazies it must answer null and not a pointer to a destroyed object.
  LModelObject::PutInToken(m, token.d);
  LModelObject::FinalizeLazies();
  EXPECT_EQ(LModelObject::GetModelFromToken(token.d), nullptr);
}

TEST_F(AEModel, TheClassLibrarysExceptionBecomesErrnAndErrs) {
  Owned disk, spec, reply, data;
  WorkDisk(&disk);
  Property(pLabel, &disk, &spec);
  // 13 characters against a limit of 8, so SetAEProperty throws while the event is being handled.
  MakeText("much too long", &data);
  SendCore(kAESetData, &spec, &reply, nullptr, &data);
  // A 'shor', as deferred replies have it: a four-character code does not
  // fit and reads as the general failure.
  DescType type = 0;
  Size size = 0;
  // Asks for the stored type and size without coercion, which reading the number as a long would
  // hide.
  ASSERT_EQ(AESizeOfParam(&reply, keyErrorNumber, &type, &size), noErr);
  EXPECT_EQ(type, typeSInt16);
  EXPECT_EQ(ErrorNumber(&reply), errAEEventFailed);
  Owned errs;
  ASSERT_EQ(AEGetParamDesc(&reply, keyErrorString, typeText, &errs), noErr);
  EXPECT_EQ(Text(&errs), "The label is longer than 8 characters.");
}

TEST_F(AEModel, SpecifiersOfObjectsResolveBackToThem) {
  // Covers disks, a folder, a file inside a folder and a file directly on a disk, so specifiers of
  // different depths make the round trip.
  for (LModelObject* m : std::vector<LModelObject*>{fWork, fDocs, fC, fReadme, fSpare}) {
    Owned spec;
    m->MakeSpecifier(spec.d);
    LModelObject* back = nullptr;
    ASSERT_EQ(Resolve(&spec, &back), noErr);
    EXPECT_EQ(back, m);
  }
  // 'getd' of an object answers its specifier; 'pOwn' its container's.
  Owned folder, reply, direct;
  fSrc->MakeSpecifier(folder.d);
  SendCore(kAEGetData, &folder, &reply);
  ASSERT_EQ(AEGetParamDesc(&reply, keyDirectObject, typeWildCard, &direct), noErr);
  LModelObject* back = nullptr;
  ASSERT_EQ(Resolve(&direct, &back), noErr);
  EXPECT_EQ(back, fSrc);
  Owned owner, reply2, direct2;
  fSrc->MakeSpecifier(folder.d);
  Property(pOwn, &folder, &owner);
  SendCore(kAEGetData, &owner, &reply2);
  ASSERT_EQ(AEGetParamDesc(&reply2, keyDirectObject, typeWildCard, &direct2), noErr);
  ASSERT_EQ(Resolve(&direct2, &back), noErr);
  EXPECT_EQ(back, fWork);
}

std::vector<std::string> gRecorded;
// Adds one "name:event ID" entry for each event, such as "readme:slct". The name is that of the
// object the direct parameter resolves to. If it resolves to none, the length byte stays 0 and the
// entry starts with the colon, just as it does for the nameless application.
void Recorder(const AppleEvent* event, void*) {
  Owned direct;
  AEGetParamDesc(event, keyDirectObject, typeWildCard, &direct);
  LModelObject* m = nullptr;
  Owned token;
  if (AEResolve(&direct, kAEIDoMinimum, &token) == noErr) m = LModelObject::GetModelFromToken(token.d);
  Str255 name = {0};
  if (m) m->GetModelName(name);
  OSType id = 0;
  AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr);
  // Shifting takes the four characters from the high byte down, so the ID reads correctly whatever
  // the machine's byte order.
  gRecorded.push_back(std::string(reinterpret_cast<char*>(&name[1]), name[0]) + ":" +
                      std::string{char(id >> 24), char(id >> 16), char(id >> 8), char(id)});
}

TEST_F(AEModel, SendSelfAERecordsOrRunsEventsAboutAnObject) {
  // The list is a global and outlasts the fixture, so entries from an earlier run would upset the
  // counts below.
  gRecorded.clear();
  AESetRecorder(Recorder, nullptr);
  // Recorded only: the handler (the director's 'getd') never runs.
  fReadme->SendSelfAE(kAECoreSuite, kAESelect, false);
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0], "readme:slct");
  // Executed and recorded: an event of the application's own table.
  fApp.fEvents.clear();
  RezCompiler rez;
  // Each row gives an event class, an event ID and the number that the handler receives for that
  // pair.
  rez.AddSource("app.r", "resource 'aedt' 200 { 'RWyb' 'WipA' 10001 'core' 'getd' 2008 }");
  std::vector<uint8_t> fork;
  ASSERT_EQ(rez.BuildFork(&fork), noErr);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "app.rsrc", fork);
  SInt16 ref = OpenResFileAtPath((dir / "app.rsrc").c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(ref, 0);
  // Must run while the resource file is open, since the new table is read from it. The lookup
  // after CloseResFile shows that the director keeps the numbers itself.
  fDirector->InstallCallBacks();
  CloseResFile(ref);
  EXPECT_EQ(fDirector->EventNumberOf('RWyb', 'WipA'), 10001);
  fApp.SendSelfAE('RWyb', 'WipA', true);
  // Exactly one entry: the event reached the application once, and it returned at 10001 without
  // passing the event on.
  EXPECT_EQ(fApp.fEvents, std::vector<SInt32>{10001});
  ASSERT_EQ(gRecorded.size(), 2u);
  EXPECT_EQ(gRecorded[1], ":WipA");
  // The recorder is not part of the fixture, so TearDown does not remove it. Left installed, it
  // would go on adding entries during later tests.
  AESetRecorder(nullptr, nullptr);
}

}  // namespace
