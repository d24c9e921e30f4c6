#[allow(unused_qualifications)]
#[automatically_derived]
impl < 'a> ::faultline::__private21::Error for Borrowed< 'a> where 'a: 'static {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.cause.as_dyn_error())
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl < 'a> ::core::fmt::Display for Borrowed< 'a> where 'a: 'static {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { cause } = self;
        __formatter.write_str("borrowed")
    }
}
#[allow(deprecated, unused_qualifications, clippy::elidable_lifetime_names, clippy::needless_lifetimes,)]
#[automatically_derived]
impl < 'a> ::core::convert::From<std::io::Error> for Borrowed< 'a> where 'a: 'static {
    #[allow(clippy::redundant_field_names)]
    fn from(source: std::io::Error) -> Self {
        Borrowed { cause: source, }
    }
}

