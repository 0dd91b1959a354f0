# Read by ctest after the wine cases are listed: the cases that find dialogs by
# their title on wine's one desktop run one at a time, the rest in parallel. A
# suite that shows a message box or a dialog belongs in this list.
foreach(name IN LISTS wine_tests_TESTS)
  if(name MATCHES "^wine\\.(MaskPanel|MaskChain|NestedCalls|Calls/InsideTheMessageBox|Loops/InsideTheModalLoops|Orders/InputOrdersUnderWine|Lengths/SlotPathsUnderWine|Names/SlotDevicesUnderWine|BmpFormats|SoakUnderWine|HostCommandUnderWine)\\.")
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_desktop)
  endif()
endforeach()
