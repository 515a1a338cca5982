// The game version string lives in the build definitions.
