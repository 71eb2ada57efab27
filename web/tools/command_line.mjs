// What the page's tools share on their command line: --help says what the
// tool does, and what it does not take is refused with its usage line and
// status 2, before anything is started.
//
//   commandLine(USAGE, ABOUT, args, (args) => WHAT IS WRONG, or nothing)
export function commandLine(usage, about, args, wrongIn) {
  if (args.includes('--help') || args.includes('-h')) {
    console.log(`${usage}\n\n${about}`);
    process.exit(0);
  }
  const wrong = wrongIn(args);
  if (wrong) {
    console.error(`${wrong}\n${usage}`);
    process.exit(2);
  }
}

// A whole number of at least 1, from its text.
export const isCount = (text) => /^[1-9][0-9]{0,5}$/.test(text);
// A number of seconds above 0.
export const isSeconds = (text) => /^[0-9]+(\.[0-9]+)?$/.test(text) && Number(text) > 0;
