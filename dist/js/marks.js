// Culling marks and file output.

// Sets of photo keys (key -> true), ordered by insertion.
/** @type {Map<string, true>} */ let picked = new Map();
/** @type {Map<string, true>} */ let pickedNames = new Map();
/** @type {Map<string, true>} */ let delCand = new Map();
/** @type {Map<string, true>} */ let delCandNames = new Map();
/** @type {Map<string, true>} */ let favPreloadNames = new Map();
let viewMode = 'all';

// Switches between all photos ("all") and the favourites view ("fav").
function setViewMode(mode) {}
// Rebuilds the sidebar list of favourites.
function renderPickedList() {}
// Rebuilds the sidebar list of deletion candidates.
function renderDelList() {}
// Fills and shows the sidebar notice on how favourites can be copied.
function showCopyNotice() {}
// The favourites list file among picked or dropped files, or null.
function findFavListFile(files) { return null; }
// Remembers the names of a list file given among picked or dropped files.
function preloadFavFromFile(file) { return Promise.resolve(); }
// Applies a list file given among picked or dropped files to the loaded photos.
function autoLoadFavListFromFile(file) {}
// Remembers the names of the picked folder's list file.
function preloadFavListFromHandle() { return Promise.resolve(); }
// Applies the picked folder's list file to the loaded photos.
function autoLoadFavListFromFolder() { return Promise.resolve(); }
// Remembers the names of the list file in a desktop folder.
function preloadFavListDesktop(dir) { return Promise.resolve(); }
// Applies the opened desktop folder's list file to the loaded photos.
function desktopAutoLoadFavList() { return Promise.resolve(); }
