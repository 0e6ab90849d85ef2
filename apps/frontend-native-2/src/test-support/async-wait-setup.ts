import { configure } from "@testing-library/react";

// Tests wait for store writes, sync peers and editors to settle. On a loaded CI machine (the Vitest projects
// run side by side) a second is sometimes not enough, so waitFor and findBy wait up to 20 s before failing;
// a wait that is met returns at once, so this only lengthens the time a real failure takes to report.
configure({ asyncUtilTimeout: 20_000 });
