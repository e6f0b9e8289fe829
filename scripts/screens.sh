#!/usr/bin/env bash
# Renders the windows of the programs into build/screens/*.png, headless
# (Qt's offscreen platform), for looking at them: VxSimul's main window with
# a copy of examples/pendulum open, its options dialog and its about box,
# the main window after a run with its process table and the inspector (and
# its identifier page), the graph windows and the forms shared by both
# programs; the control panel
# editor with each kind of item selected and its player in a paused run.
# Later windows add their pictures here.
# The pictures show the shipped language tables, the Russian ones (the
# build copies lang/vx.rsc and lang/GraphRes.rsc beside the programs), in
# the language of the windows' own captions.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT="$PWD/$BUILD_DIR/screens"
mkdir -p "$OUT"
ninja -C "$BUILD_DIR" vx_sim_shell_ui_tests >/dev/null
# VxSimul's windows include the orientation calculator and the
# initial-conditions panel (vxsimul_orientation_calculator.png,
# vxsimul_initial_conditions.png).
# Each step sets the platform it needs: Qt's offscreen one for windows
# without GL, the X server of xvfb-run (xcb) for the GL views, whatever the
# caller's environment holds.
# Settings go to a throw-away folder, never the user's.
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
# The main window holds GL views (the animation windows), which need a
# display: a virtual one.
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" xvfb-run -a \
  "$BUILD_DIR/tests/vx_sim_shell_ui_tests" \
  --gtest_filter='*WindowsRenderForTheScreenshots*:*MainWindowWithModelAndProcessTableForTheScreenshots*' \
  >/dev/null
# The desktop of the generated double pendulum reopened after a run: the
# graph and animation windows come back from last.icf
# (vxsimul_desktop_before_close.png, vxsimul_reopened_desktop.png; the
# animation window needs a display).
ninja -C "$BUILD_DIR" vxinput >/dev/null
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" xvfb-run -a \
  "$BUILD_DIR/tests/vx_sim_shell_ui_tests" --gtest_filter='*ReopenedDesktop*' >/dev/null
# The 3D view: the example model's pictures, the grid planes and the styles
# of drawing (GL needs a display: a virtual one).
ninja -C "$BUILD_DIR" vx_graphics_view_ui_tests >/dev/null
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 VX_INSTALL_ROOT="$PWD/$BUILD_DIR" xvfb-run -a \
  "$BUILD_DIR/tests/vx_graphics_view_ui_tests" \
  --gtest_filter='*Screenshots*:*Highlight*:*MarkerIcon*:*OrthographicFront*:*Perspective*' >/dev/null
# The graph windows: a time history, an X-Y graph, a logarithmic axis and a
# marked line; the window of variables with its list and ruler, the pages
# of its parameter dialog; the limit question of the spreadsheet export, a
# chart picture of the office export and the filter dialog; the filter
# window with a filtered copy, the menu of its list and the curve's dialog.
ninja -C "$BUILD_DIR" vx_graph_plot_ui_tests >/dev/null
QT_QPA_PLATFORM=offscreen VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_graph_plot_ui_tests" --gtest_filter='*WindowsRenderForTheScreenshots*' >/dev/null
# The simulation animation window: the generated pendulum mid-swing; the
# trajectory window with the bob's velocity arrow and trajectory; a user
# window with an object and an arrow.
ninja -C "$BUILD_DIR" vx_animation_ui_tests vxinput vxsimul >/dev/null
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" xvfb-run -a \
  "$BUILD_DIR/tests/vx_animation_ui_tests" --gtest_filter='*BobDrawnAtTheState*:*VelocityArrowAgainstTheClosedForm*:*UserWindowDrawsItsObjects*' >/dev/null
# The shared forms: the open-object dialog over examples/, the window list,
# the element picker, the list selection form and the text editor with
# the pendulum's input.dat (keywords bold).
ninja -C "$BUILD_DIR" vx_app_start_ui_tests >/dev/null
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_app_start_ui_tests" --gtest_filter='*WindowsRenderForTheScreenshots*' >/dev/null
# The hierarchy of criteria: the pairwise comparison wizard (a question and
# the result page), the editor, the weights dialog with its chart, the
# criterion dialog with a scale, the manual estimation and standards dialogs;
# the editor docked in a multi-variant results window's objective-function
# page (mv_results_objective.png).
ninja -C "$BUILD_DIR" vx_optimisation_hierarchy_ui_tests >/dev/null
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_optimisation_hierarchy_ui_tests" --gtest_filter='*WindowsRenderForTheScreenshots*:ResultsObjective.*' >/dev/null
# The multi-variant projects: the identifier picker over the pendulum; the
# project window's pages and its families' pages with the pendulum project
# after its run (mv_window_*, mv_family_* by page: hierarchy, tree,
# conditions, identifiers, initial, finish, variables with the pendulum's
# variable list, integrator), the condition editors (the
# track-type editor mv_condition_track_types among them) with their
# probability chart, the parameter form and the new-project dialog; the
# results window's family page, table wizard, family page with its result
# tree split by an external condition, graph wizard with its graph and its
# grid, and surface wizard (mv_results_*).
ninja -C "$BUILD_DIR" vx_multivariant_ui_tests vxinput vxsimul >/dev/null
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_multivariant_ui_tests" \
  --gtest_filter='*AnIdentifierIsPicked*:*WindowsRenderForTheScreenshots*:*FamilyPagesAndTableOfThePendulumRun*:*ResultTreeFollowsTheHierarchyOrder*:SummaryWizardsTest.*' >/dev/null
# The parameter dialogs of the optimisation and response-surface projects
# (opt_parameter.png, opt_preparameter.png); the optimisation window's pages
# with the spring-mass project after a Powell search (opt_main_*.png) and
# its method dialog (opt_method_parameters*.png); the response-surface
# window's pages (prelim_*.png), the surface text window and the export
# style dialog (surface_*.png).
ninja -C "$BUILD_DIR" vx_opt_project_ui_tests >/dev/null
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_opt_project_ui_tests" --gtest_filter='*WindowsRenderForTheScreenshots*' >/dev/null
# The curve editor with a closed spline curve in its selection box, and the
# profile window with the example wheel profile.
ninja -C "$BUILD_DIR" vx_curves_ui_tests >/dev/null
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_curves_ui_tests" --gtest_filter='*WindowsRenderForTheScreenshots*' >/dev/null
# The windows of variables: the variable wizard on four of its pages over
# the generated pendulum, a variable-list window with its page settings and
# the same list as a result list.
ninja -C "$BUILD_DIR" vx_sim_varwindows_ui_tests vxinput vxsimul >/dev/null
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_sim_varwindows_ui_tests" --gtest_filter='*WindowsRenderForTheScreenshots*' >/dev/null
# VxInput: the main window above a model window of all_families on the
# bodies page with its docked panes, the check page and the model's
# parameters page; the synthesis dialog for the pendulum and the save-as
# dialog; the expression editor with its name tree; the graphic converter
# after converting a cube (vxinput_graph_converter.png).
# dialog, the lesson pane; the expression editor with its name tree.
# Every picture written.
ls "$OUT"/*.png
ninja -C "$BUILD_DIR" vx_input_shell_ui_tests vx_input_forms_ui_tests >/dev/null
# The model windows hold the GL editing view: a virtual display.
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" xvfb-run -a \
  "$BUILD_DIR/tests/vx_input_shell_ui_tests" --gtest_filter='*WindowsRenderForTheScreenshots*' >/dev/null
# VxInput's editing view of all_families: the object view, the joint view
# of "pivot" and the block mid-drag over its grid plane.
ninja -C "$BUILD_DIR" vx_input_view_ui_tests >/dev/null
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" xvfb-run -a \
  "$BUILD_DIR/tests/vx_input_view_ui_tests" --gtest_filter='*ViewsRenderForTheScreenshots*' >/dev/null
# The statistics window: every page with a sine and a noise signal, and
# the three pages of its settings dialog; the variable processor's two tabs.
ninja -C "$BUILD_DIR" vx_statistics_ui_tests >/dev/null
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_statistics_ui_tests" --gtest_filter='*WindowsRenderForTheScreenshots*' >/dev/null
# The linear analysis: the equilibrium page, the frequencies page in both
# views, the root-locus page and a root locus with its marker, an
# equilibrium study against the stiffness, the force-element window and a
# hysteresis loop (linear_*.png).
ninja -C "$BUILD_DIR" vx_linear_ui_tests vxinput >/dev/null
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_linear_ui_tests" \
  --gtest_filter='*WindowsRenderForTheScreenshots*:*EquilibriumStudyOverTheStiffness*' >/dev/null
# The contact page with its switches and the railway page of the coned
# wheelset (linear_contact_switches.png, linear_railway_page.png).
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_linear_ui_tests" \
  --gtest_filter='*ContactPagesCarryTheSwitches*:*RailwayPagesAndTheCriticalSpeed*' >/dev/null
# One frame of the double pendulum's second mode in an animation window
# (linear_mode_frame.png; GL needs a display).
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" xvfb-run -a \
  "$BUILD_DIR/tests/vx_linear_ui_tests" --gtest_filter='*ModeAnimationFrameInAnAnimationWindow*' \
  >/dev/null
# VxInput's element forms, among them the bodies page of the block: its
# mass data, its placement and its point grid (vxinput_body_*.png); a
# driven joint's table function and its plot (vxinput_time_*.png), the
# force-law list, a points law and a friction law (vxinput_law_*.png); the
# joints page with a driven rotational joint and a generalized joint
# (vxinput_joint_*.png); the contact page with the floor's points grid and
# close contact and a sphere-plane contact (vxinput_contact_*.png); the
# coordinate transformation tool (vxinput_coord_transf.png); the bipolar
# force page with its linear law, the linear, generalized and spring pages
# and a gear (vxinput_force_*.png).
# (vxinput_joint_*.png).
# contact page with the floor's points grid and close contact and a
# sphere-plane contact (vxinput_contact_*.png); the coordinate
# transformation tool (vxinput_coord_transf.png).
# The sub-model page with a double-wishbone suspension: its general data,
# its geometry picture and its attachments (vxinput_suspension_*.png).
# transformation tool (vxinput_coord_transf.png); the graphic-objects page
# with a torus, its colours and a profiled element
# (vxinput_graphic_objects*.png).
# Every picture written.
ls "$OUT"/*.png
# Every picture written.
ls "$OUT"/*.png
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_input_forms_ui_tests" --gtest_filter='*RendersForTheScreenshots*' >/dev/null
# The railway windows: the configuration form on each page with the coned
# wheelset's configuration, and the irregularity generator with a result of
# two sines and a slump.
ninja -C "$BUILD_DIR" vx_railway_ui_tests >/dev/null
QT_QPA_PLATFORM=offscreen VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" \
  "$BUILD_DIR/tests/vx_railway_ui_tests" --gtest_filter='*WindowsRenderForTheScreenshots*' >/dev/null
# The wheel-rail animation window with the profiles of two wheels (GL).
QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 VX_INSTALL_ROOT="$PWD/$BUILD_DIR" VX_SCREENS_DIR="$OUT" xvfb-run -a \
  "$BUILD_DIR/tests/vx_railway_ui_tests" --gtest_filter='*DrawsTheProfilesAndArrows*' >/dev/null
# Every picture written.
ls "$OUT"/*.png
