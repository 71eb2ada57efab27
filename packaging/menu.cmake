# What the desktop's menu and software centres say of each game and demo,
# beyond programs.tsv: a generic name, the menu's categories and the words a
# search finds it by.
macro(dosdeck_menu name generic categories keywords)
  set(DOSDECK_MENU_${name}_GENERIC "${generic}")
  set(DOSDECK_MENU_${name}_CATEGORIES "${categories}")
  set(DOSDECK_MENU_${name}_KEYWORDS "${keywords}")
endmacro()

dosdeck_menu(serpent "Snake Game" "Game;ArcadeGame;" "snake;worm;arcade;retro;DOS;")
dosdeck_menu(blockfall "Falling Blocks Game" "Game;BlocksGame;" "blocks;tetromino;puzzle;retro;DOS;")
dosdeck_menu(tilepair "Tile Matching Game" "Game;LogicGame;" "tiles;pairs;matching;puzzle;retro;DOS;")
dosdeck_menu(picdial "Clock" "Utility;Clock;" "clock;time;dial;demo;retro;DOS;")
dosdeck_menu(tromino "Tiling Demo" "Education;Math;" "tromino;tiling;board;recursion;demo;DOS;")
dosdeck_menu(bmpview "Image Viewer" "Graphics;Viewer;" "BMP;bitmap;picture;viewer;demo;DOS;")
