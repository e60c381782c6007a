# Files compiled on their own in a unity build (HALVIK_UNITY_BUILD): each
# defines a file-local name (anonymous namespace, static function, macro)
# that another file of its batch defines too. Paths from the repository root.
# A new clash: add the file here, or give the file-local name a distinct one.
# A clash can also be silent: a file-local helper (PostKeys) hides the one a
# batch-mate takes in through a using-directive, so a test then fails.
set(HALVIK_UNITY_SKIPS
  appframework/AlertsAndErrors.cpp
  appframework/FileUtilities.cpp
  appframework/tests/FrameworkAlertsTest.cpp
  appframework/tests/FrameworkFilesTest.cpp
  appframework/tests/FrameworkPrefsLockTest.cpp
  appframework/tests/FrameworkPrefsSuiteTest.cpp
  blockeditor/base/QXIntegerScrapFixer.cpp
  blockeditor/base/QXItemUtilities.cpp
  blockeditor/base/QXMiscDialogs.cpp
  blockeditor/data/tests/HFSPlusForkTest.cpp
  blockeditor/search/QXCatalogSearch.cpp
  blockeditor/search/QXCatalogSearchFactory.cpp
  blockeditor/search/QXCatalogSearchStrategy.cpp
  blockeditor/search/QXFileColumn.cpp
  blockeditor/search/QXFileColumnItem.cpp
  blockeditor/search/QXNameSearcher.cpp
  blockeditor/search/QXSearchResultsDialog.cpp
  blockeditor/search/tests/CatalogSearchFactoryTest.cpp
  blockeditor/search/tests/CatalogSearchTest.cpp
  blockeditor/search/tests/CatalogStrategyTest.cpp
  blockeditor/search/tests/HitPathTest.cpp
  blockeditor/search/tests/SearchResultsTest.cpp
  blockeditor/sector/QXWindowDumps.cpp
  blockeditor/sector/tests/DumpsTest.cpp
  blockeditor/templates/QXSmartFieldInterpreter.cpp
  blockeditor/templates/SmartFieldText.cpp
  blockeditor/templates/tests/TemplateViewTest.cpp
  devices/VolumeFormatCodes.cpp
  devices/tests/DeviceInfoTest.cpp
  devices/tests/FileEnumeratorTest.cpp
  foundation/tests/NumberFormattingTest.cpp
  foundation/tests/PascalStringsTest.cpp
  foundation/tests/StringListHandleTest.cpp
  foundation/tests/UnicodeNamesTest.cpp
  foundation/tests/ZSharedObjArrayTest.cpp
  foundation/ui/tests/DeferredAppleEventsSocketTest.cpp
  foundation/ui/tests/ZNavigationDiskTest.cpp
  infowindows/ZFileInfo.cpp
  infowindows/tests/InfoBaseVolumeTest.cpp
  infowindows/tests/InfoDeviceFactsTest.cpp
  infowindows/tests/InfoDeviceMountedTest.cpp
  platform/diskimage/CFPlugIn.cpp
  platform/disks/ApplePartitionMap.cpp
  platform/disks/DiskArbitration.cpp
  platform/disks/tests/IOKitRegistryTest.cpp
  platform/events/AEDispatch.cpp
  platform/events/LModelDirector.cpp
  platform/events/tests/AECoercionTest.cpp
  platform/events/tests/AEDescriptorsTest.cpp
  platform/events/tests/AEDispatchTest.cpp
  platform/events/tests/AEModelTest.cpp
  platform/files/FileManagerForkSpace.cpp
  platform/files/tests/FileManagerTest.cpp
  platform/posix/PosixSeam.cpp
  platform/resources/ResourceFileSpecs.cpp
  platform/resources/tests/AppleEventTableTest.cpp
  platform/resources/tests/ResourceManagerTest.cpp
  platform/resources/tests/RezTest.cpp
  platform/text/CFArray.cpp
  platform/text/tests/CFCollectionsTest.cpp
  platform/text/tests/DateTimeStringsTest.cpp
  platform/ui/canvas/Offscreen.cpp
  platform/ui/canvas/Ports.cpp
  platform/ui/canvas/Shapes.cpp
  platform/ui/core/ColorPicker.cpp
  platform/ui/core/ContextualMenus.cpp
  platform/ui/core/Controls.cpp
  platform/ui/core/Dialogs.cpp
  platform/ui/core/LControlImp.cpp
  platform/ui/core/LDialogBox.cpp
  platform/ui/core/LEditField.cpp
  platform/ui/core/LPane.cpp
  platform/ui/core/LTableView.cpp
  platform/ui/core/LTabsControl.cpp
  platform/ui/core/Scrap.cpp
  platform/ui/core/TextEdit.cpp
  platform/ui/core/tests/ColorPickerTest.cpp
  platform/ui/core/tests/ControlsTest.cpp
  platform/ui/core/tests/LoopApplicationTest.cpp
  platform/ui/core/tests/LoopDialogTest.cpp
  platform/ui/core/tests/LoopMenuBarTest.cpp
  platform/ui/core/tests/LoopWindowTest.cpp
  platform/ui/core/tests/ModelContextualMenuTest.cpp
  platform/ui/core/tests/ModelSessionTest.cpp
  platform/ui/core/tests/ModelYieldTest.cpp
  platform/ui/core/tests/NavigationTest.cpp
  platform/ui/core/tests/TablesStringRowsTest.cpp
  platform/ui/core/tests/TextEditTest.cpp
  platform/ui/core/tests/WidgetsDragTest.cpp
  platform/ui/core/tests/WindowBuffersTest.cpp
  recovery/app/JMMainWindow.cpp
  recovery/app/MorrowbyApp.cpp
  recovery/app/PreviewReturnWindow.cpp
  recovery/app/tests/ControllerTest.cpp
  recovery/engine/JmHfsCatalogRebuild.cpp
  recovery/engine/JmHfsCatalogRebuildVolume.cpp
  recovery/engine/JmSnapshotSearch.cpp
  recovery/engine/tests/HfsCatalogRebuildTest.cpp
  recovery/engine/tests/HfsPlusRebuildRunTest.cpp
  recovery/engine/tests/HfsRebuildFixtureTest.cpp
  recovery/engine/tests/ScanCompletenessTest.cpp
  recovery/engine/tests/ScanDriverMatrixTest.cpp
  recovery/engine/tests/ScanVolumeTest.cpp
  recovery/engine/tests/SnapshotRestoreTest.cpp
  recovery/engine/tests/SnapshotSearchTest.cpp
  recovery/engine/tests/support/ScanFixtures.cpp
  recovery/engine/tests/support/SnapshotSaveFixture.cpp
  snapshot/KwDataFile.cpp
  snapshot/KwIndexFile.cpp
  snapshot/KwVolumeSaverFile.cpp
  storage/btree/tests/AttributesTreeTest.cpp
  storage/btree/tests/ExtentListTest.cpp
  storage/io/tests/ZIOInterfaceTest.cpp
  tools/uigallery/GallerySectorPage.cpp
  tools/uigallery/GalleryStructureTemplates.cpp
  ui/ZListBox.cpp
  ui/tests/ToolkitAboutTest.cpp
  ui/tests/ToolkitDecorTest.cpp
  ui/tests/ToolkitDialogTest.cpp
  ui/tests/ToolkitExpandTest.cpp
  ui/tests/ToolkitIconPaneTest.cpp
  ui/tests/ToolkitLayoutFieldsTest.cpp
  ui/tests/ToolkitMLTEPaneTest.cpp
  ui/tests/ToolkitModifierTest.cpp
  ui/tests/ToolkitPagedDialogTest.cpp
  ui/tests/ToolkitTableNavigationTest.cpp
  ui/tests/ToolkitTableSelectorTest.cpp
  ui/tests/ToolkitTrackerTest.cpp
  ui/tests/ToolkitWindowMenuTest.cpp
  ui/tests/ToolkitWindowPlacementTest.cpp
  volumes/hfs/HFSFormatter.cpp
  volumes/hfs/tests/HFSFormatTest.cpp
  volumes/hfsmount/HFSFileVolume.cpp
  volumes/hfsmount/HFSPlusVolumeFormat.cpp
  volumes/hfsmount/tests/HFSSharingTest.cpp
  wipe/app/YBChooseAndConfirm.cpp
  wipe/app/YBPatternDlog.cpp
  wipe/app/YBSelectVolume.cpp
  wipe/app/YBWipeCommands.cpp
  wipe/engine/tests/WipeFreeSpaceTest.cpp
)

# Marks each listed file in the folder whose target compiles it: the nearest
# folder above it with a CMakeLists.txt.
function(halvik_apply_unity_skips)
  foreach(file IN LISTS HALVIK_UNITY_SKIPS)
    set(path "${CMAKE_SOURCE_DIR}/${file}")
    if(NOT EXISTS "${path}")
      continue()
    endif()
    cmake_path(GET path PARENT_PATH dir)
    while(NOT EXISTS "${dir}/CMakeLists.txt" AND NOT dir STREQUAL CMAKE_SOURCE_DIR)
      cmake_path(GET dir PARENT_PATH dir)
    endwhile()
    set_source_files_properties("${path}" DIRECTORY "${dir}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
