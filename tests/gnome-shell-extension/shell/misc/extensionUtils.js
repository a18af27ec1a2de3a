/* exported getCurrentExtension */
// The shell's view of the extension being loaded: its folder's modules.
function getCurrentExtension() {
    return {imports: {snowWindows: imports.snowWindows}};
}
