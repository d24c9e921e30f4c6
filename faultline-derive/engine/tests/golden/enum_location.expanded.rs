#[allow(unused_qualifications)]
#[automatically_derived]
impl < 'a> ::faultline::__private21::Error for LoadError< 'a> {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        #[allow(deprecated)]
        match self {
            LoadError::Io { 0: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
            LoadError::Parse { source: source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
            LoadError::Missing { .. } => ::core::option::Option::None,
        }
    }
    ::faultline::__private21::provide! {
        fn provide< '_request>(& '_request self, request: &mut ::core::error::Request< '_request>) {
            #[allow(deprecated)]
            match self {
                LoadError::Io { 1: location, .. } => {
                    request.provide_ref::<::core::panic::Location< 'static>>(* location);
                }
                LoadError::Parse {
                    backtrace: backtrace,
                    source: source,
                    at: location,
                    ..
                }
                => {
                    request.provide_ref::<::core::panic::Location< 'static>>(* location);
                    use ::faultline::__private21::FaultlineProvide as _;
                    source.faultline_provide(request);
                    request.provide_ref::<::faultline::__private21::Backtrace>(backtrace);
                }
                LoadError::Missing { at: location, .. } => {
                    request.provide_ref::<::core::panic::Location< 'static>>(* location);
                }
            }
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl < 'a> ::core::fmt::Display for LoadError< 'a> {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::faultline::__private21::AsDisplay as _;
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            LoadError::Io(_0, _1) => __formatter.write_str("io"),
            LoadError::Parse { source, backtrace, at } => match (at.as_display(),) {
                (__display_at,) => ::core::write!(__formatter, "parse at {__display_at}")
            },
            LoadError::Missing { name, at } => match (name.as_display(), at.as_display(),) {
                (__display_name, __display_at,) => ::core::write!(__formatter, "missing {__display_name} at {__display_at}")
            },
        }
    }
}
#[allow(deprecated, unused_qualifications, clippy::elidable_lifetime_names, clippy::needless_lifetimes,)]
#[automatically_derived]
impl < 'a> ::core::convert::From<std::io::Error> for LoadError< 'a> {
    #[allow(clippy::redundant_field_names)]
    #[track_caller]
    fn from(source: std::io::Error) -> Self {
        LoadError::Io {
            0: source,
            1: ::core::panic::Location::caller(),
        }
    }
}
#[allow(deprecated, unused_qualifications, clippy::elidable_lifetime_names, clippy::needless_lifetimes,)]
#[automatically_derived]
impl < 'a> ::core::convert::From<std::num::ParseIntError> for LoadError< 'a> {
    #[allow(clippy::redundant_field_names)]
    #[track_caller]
    fn from(source: std::num::ParseIntError) -> Self {
        LoadError::Parse {
            source: source,
            backtrace: ::core::convert::From::from(::faultline::__private21::Backtrace::capture()),
            at: ::core::panic::Location::caller(),
        }
    }
}

